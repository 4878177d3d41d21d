#pragma once
// A stand-in for the desktop's shell: Wine sets no shell window, so pages
// that the installer opens as the desktop's user would never open. The
// stand-in (programs/test_shell.cpp) makes its window the shell window;
// what the installer starts as the desktop's user is its child.
#include <windows.h>

#include <string>

#include "tests/support/process.h"

namespace testing_support {

class StandInShell {
 public:
  // Starts `exe` and waits until the shell window is its. Throws
  // setup::Error when it cannot be started or never becomes the shell.
  explicit StandInShell(const std::wstring& exe);
  StandInShell(const StandInShell&) = delete;
  StandInShell& operator=(const StandInShell&) = delete;
  // Closes its window and waits for it to end; the shell window is gone then.
  ~StandInShell();
  DWORD pid() const { return process_.pid(); }

 private:
  Process process_;
};

}  // namespace testing_support
