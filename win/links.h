#pragma once
// Links on the way to a file: junctions, symbolic links, mount points (any
// reparse point). An elevated program that follows one a user planted
// writes or deletes where the user chose; these tell where one lies, and
// hold a way so that none can be planted while a step is taken.
#include <windows.h>

#include <string>
#include <vector>

#include "win/handles.h"

namespace win {

// Whether `path` itself is a link, looked at without following it. A path
// that is not there is no link.
bool IsLink(const std::wstring& path);

// Whether one of the folders on `path` from `from` on is a link: `from`
// itself, each folder below it that `path` passes through, and `path`
// itself when `withLast`. `path` must begin with `from`; the folders are
// the parts of `path` ending at each backslash after `from`. Folders that
// are not there are no links.
bool PassesThroughLink(const std::wstring& from, const std::wstring& path, bool withLast);

// Whether `path`, made a full path as the system makes one
// (GetFullPathNameW: "/" read as "\\", doubled separators dropped), is a
// link or passes through one on its way from its root: every folder below
// the drive's root "C:\\" (or a share's "\\\\server\\share\\") to `path`
// itself, each that is there.
bool PathPassesThroughLink(const std::wstring& path);

// The folders from `from` (included) to the folder `path` lies in, each
// opened without following a link and held, shared with no one who would
// delete it, so that no program can rename, move or replace it while this
// lives. Then it tells whether the way is sound: every folder on it held
// and none of them a link, or the way ends at a folder that is not there
// (nothing lies beyond it to act on).
class HeldWay {
 public:
  HeldWay(const std::wstring& from, const std::wstring& path);
  HeldWay(const HeldWay&) = delete;
  HeldWay& operator=(const HeldWay&) = delete;
  bool sound() const { return sound_; }

 private:
  std::vector<UniqueFile> held_;
  bool sound_ = true;
};

}  // namespace win
