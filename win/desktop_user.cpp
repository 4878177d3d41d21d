/*
 * Starts a program as the desktop user by making the shell's process its parent.
 * StartAsDesktopUser finds the process that owns the shell window and opens it with the right to
 * create processes. It passes that handle in a parent-process attribute. UserEnvironment builds an
 * environment block from the same process's token. The userenv.dll functions are looked up once,
 * on first use, and when either one is missing, no block is made or freed.
 */
#include "win/desktop_user.h"

#include <windows.h>

#include "win/handles.h"
#include "win/process_start.h"
#include "win/system_dll.h"

namespace win {
namespace {

using CreateEnvironmentBlockFn = BOOL(WINAPI*)(void** environment, HANDLE token, BOOL inherit);
using DestroyEnvironmentBlockFn = BOOL(WINAPI*)(void* environment);

// The environment of the user whose process `process` is; null (the child
// then gets this process's) when it cannot be made.
class UserEnvironment {
 public:
  explicit UserEnvironment(HANDLE process) {
    static const auto create = SystemFunction<CreateEnvironmentBlockFn>(L"userenv.dll", "CreateEnvironmentBlock");
    HANDLE token = nullptr;
    if (!create || !OpenProcessToken(process, TOKEN_QUERY | TOKEN_DUPLICATE, &token)) return;
    // `owned` closes the token on every path after OpenProcessToken succeeds, including when
    // `create` fails.
    const UniqueHandle owned(token);
    // On failure block_ is null again, so get() gives the child this process's environment and the
    // destructor frees nothing.
    if (!create(&block_, token, FALSE)) block_ = nullptr;
  }
  // Copies are deleted because two owners would free the same block twice.
  UserEnvironment(const UserEnvironment&) = delete;
  UserEnvironment& operator=(const UserEnvironment&) = delete;
  ~UserEnvironment() {
    static const auto destroy = SystemFunction<DestroyEnvironmentBlockFn>(L"userenv.dll", "DestroyEnvironmentBlock");
    if (block_ && destroy) destroy(block_);
  }
  void* get() const { return block_; }

 private:
  void* block_ = nullptr;
};

}  // namespace

DWORD DesktopShellProcess() noexcept {
  const HWND shell = GetShellWindow();
  DWORD process = 0;
  // Without a shell window the process id stays 0, which callers read as no shell.
  if (shell) GetWindowThreadProcessId(shell, &process);
  return process;
}

bool StartAsDesktopUser(const std::wstring& program, const std::wstring& arguments,
                        const std::wstring& folder) noexcept {
  try {
    const DWORD shellPid = DesktopShellProcess();
    // No shell process means there is no user desktop to start under, so nothing is started.
    if (shellPid == 0) return false;
    const UniqueHandle parent(
        OpenProcess(PROCESS_CREATE_PROCESS | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, shellPid));
    if (!parent) return false;
    HANDLE parentHandle = parent.get();  // the attribute points at it until the start
    const ProcessAttribute attribute{PROC_THREAD_ATTRIBUTE_PARENT_PROCESS, &parentHandle, sizeof parentHandle};
    const UserEnvironment environment(parent.get());
    std::wstring commandLine = L"\"" + program + L"\"";
    // Example: program C:\App\a.exe with arguments /x gives "C:\App\a.exe" /x, the path in quotes.
    // With no arguments, only the quoted path is used.
    if (!arguments.empty()) commandLine += L" " + arguments;
    return StartProcess({program, commandLine, folder, environment.get(), false}, &attribute).has_value();
  } catch (...) {
    return false;  // only an allocation can fail here
  }
}

}  // namespace win
