#pragma once
// A stand-in for the desktop's shell: Wine sets no shell window, so pages
// that the installer opens as the desktop's user would never open. The
// stand-in (tests/win/helpers/test_shell.cpp) makes its window the shell
// window; what the installer starts as the desktop's user is its child.
#include <windows.h>

#include <string>
#include <vector>

#include "win/handles.h"

namespace testing_support {

class StandInShell {
 public:
  // Starts `exe` and waits until the shell window is its. Throws when it
  // cannot be started or never becomes the shell.
  explicit StandInShell(const std::wstring& exe);
  StandInShell(const StandInShell&) = delete;
  StandInShell& operator=(const StandInShell&) = delete;
  // Closes its window and waits for it to end; the shell window is gone then.
  ~StandInShell();
  DWORD pid() const { return pid_; }

 private:
  win::UniqueHandle process_;
  DWORD pid_ = 0;
};

// The ids of the processes that started each program the stand-in browser
// in `folder` recorded (its "*.parent" files), in no order.
std::vector<DWORD> RecordedParents(const std::wstring& folder);

}  // namespace testing_support
