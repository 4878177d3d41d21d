#include "desktop_shell.h"

#include "base/error.h"

namespace testing_support {
namespace {

DWORD ShellProcess() {
  DWORD process = 0;
  if (const HWND shell = GetShellWindow()) GetWindowThreadProcessId(shell, &process);
  return process;
}

}  // namespace

StandInShell::StandInShell(const std::wstring& exe) : process_(Process::Start(exe)) {
  // The wait also stops when the process has ended, so a program that dies at once is reported by
  // the next line rather than by a timeout.
  WaitUntil([&] { return ShellProcess() == process_.pid() || !process_.Running(); }, kWindowTimeout,
            "the stand-in shell to become the shell");
  if (!process_.Running()) throw setup::Error("the stand-in shell ended at once (is there a display?)");
}

StandInShell::~StandInShell() {
  // The close message is posted only while the shell window is still this process's, so another
  // process's shell window is never closed.
  if (const HWND shell = GetShellWindow(); shell && ShellProcess() == process_.pid()) {
    PostMessageW(shell, WM_CLOSE, 0, 0);
  }
  PollUntil([&] { return !process_.Running(); }, kStepTimeout);  // else ended with the Process
}

}  // namespace testing_support
