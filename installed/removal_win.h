#pragma once
// Carrying out an uninstall plan, or the cleanup before an upgrade, on this machine: files, folders, shortcuts
// and registry entries, each removed or, when that cannot be done now,
// removed at the next restart, and what stays named for the finished page.
#include <string>
#include <vector>

#include "installed/texts.h"
#include "installed/uninstall_plan.h"

namespace setup {

// What the removal shows while it works. Every change is painted before the
// call returns: the removal processes no window messages.
class RemovalView {
 public:
  virtual ~RemovalView() = default;
  virtual void ShowItem(const std::string& text) = 0;  // the item being removed (GBK)
  virtual void SetProgress(int position) = 0;          // 0 to 100
  // A step done: the item (GBK, as the list names items) is gone now.
  virtual void Removed(const std::string& /*text*/) {}
};

// A view that shows nothing (the silent run).
class NoRemovalView : public RemovalView {
 public:
  void ShowItem(const std::string&) override {}
  void SetProgress(int) override {}
};

struct RemovalResult {
  // What stays, one line each (GBK, with its note, installed/texts.h): the files the record lists outside the
  // install folder, items removed only at the next restart, items that could
  // not be removed at all, then what the product's folders (the install
  // folder and the group) still hold that the record does not list (the
  // user's own files; an empty folder with a trailing backslash).
  std::vector<std::string> stays;
  // Whether the install folder holds nothing now but `ownFile` and items
  // removed at the next restart: once `ownFile` is gone, the folder may go
  // at the next restart too.
  bool folderGoesAtRestart = false;
  // The plan's foldersAbove: what the self-removal removes after the
  // install folder.
  std::vector<std::string> foldersAbove;
};

// Carries out the plan's steps in order, each failure caught and listed.
// Nothing is removed through a link: a file or folder step is taken only
// when neither the folder it is reached through (RemovalStep::within) nor
// a folder between is a link, those folders held meanwhile so that none
// can become one (win::HeldWay); otherwise it is listed as not removed.
// An item that is a link itself goes as the link, never what it points at.
// An install folder or group folder that is a link is listed as not
// removed, never looked into.
//  - a file is deleted (a read-only one too, unless the plan keeps them:
//    then it is listed as not removed); one that cannot be deleted now
//    (in use) is marked for removal at the next restart (MoveFileExW,
//    MOVEFILE_DELAY_UNTIL_REBOOT) and listed so. `ownFile`, the running
//    uninstaller, is left for the self-removal;
//  - a folder is removed when empty; one that holds nothing but items marked
//    for restart (or nothing, but cannot be removed now) is marked too;
//  - keys and values that are not there count as removed; the vendor key
//    goes only when it holds no subkey and no value but "Site" and "Author"
//    (another product of the vendor keeps it, unlisted); a key of
//    kKeyIfEmpty only when it holds nothing (else it stays, unlisted).
// The progress moves after each step and ends at 100. A plan that names no
// install folder (the cleanup before an upgrade) has no folder looked into.
RemovalResult CarryOut(const UninstallPlan& plan, const std::wstring& ownFile, RemovalView& view);

}  // namespace setup
