#include "desktop_shell.h"

#include <stdexcept>
#include <string>
#include <vector>

#include "test_paths.h"
#include "win/text.h"

namespace testing_support {
namespace {

constexpr DWORD kWaitMs = 30000;

DWORD ShellProcess() {
  DWORD process = 0;
  if (const HWND shell = GetShellWindow()) GetWindowThreadProcessId(shell, &process);
  return process;
}

}  // namespace

StandInShell::StandInShell(const std::wstring& exe) {
  std::wstring commandLine = L"\"" + exe + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
    throw std::runtime_error("cannot start the stand-in shell " + win::Utf8FromWide(exe));
  }
  CloseHandle(info.hThread);
  process_.reset(info.hProcess);
  pid_ = info.dwProcessId;
  for (const DWORD deadline = GetTickCount() + kWaitMs; ShellProcess() != pid_; Sleep(20)) {
    if (GetTickCount() > deadline || WaitForSingleObject(process_.get(), 0) == WAIT_OBJECT_0) {
      throw std::runtime_error("the stand-in shell did not become the shell (is there a display?)");
    }
  }
}

StandInShell::~StandInShell() {
  if (const HWND shell = GetShellWindow(); shell && ShellProcess() == pid_) PostMessageW(shell, WM_CLOSE, 0, 0);
  if (WaitForSingleObject(process_.get(), kWaitMs) != WAIT_OBJECT_0) TerminateProcess(process_.get(), 1);
  WaitForSingleObject(process_.get(), kWaitMs);
}

std::vector<DWORD> RecordedParents(const std::wstring& folder) {
  std::vector<DWORD> parents;
  WIN32_FIND_DATAW data;
  const HANDLE find = FindFirstFileW((folder + L"\\*.parent").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return parents;
  do {
    parents.push_back(static_cast<DWORD>(std::stoul(ReadFileBytes(folder + L"\\" + data.cFileName))));
  } while (FindNextFileW(find, &data));
  FindClose(find);
  return parents;
}

}  // namespace testing_support
