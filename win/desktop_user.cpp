#include "win/desktop_user.h"

#include <windows.h>

#include <vector>

#include "win/handles.h"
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
    const UniqueHandle owned(token);
    if (!create(&block_, token, FALSE)) block_ = nullptr;
  }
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

// An attribute list that makes `parent` the new process's parent: the
// child inherits its token, not ours.
class ParentAttribute {
 public:
  explicit ParentAttribute(HANDLE parent) : parent_(parent) {
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    buffer_.resize(size);
    list_ = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(buffer_.data());
    if (!InitializeProcThreadAttributeList(list_, 1, 0, &size)) {
      list_ = nullptr;
      return;
    }
    if (!UpdateProcThreadAttribute(list_, 0, PROC_THREAD_ATTRIBUTE_PARENT_PROCESS, &parent_, sizeof parent_, nullptr,
                                   nullptr)) {
      DeleteProcThreadAttributeList(list_);
      list_ = nullptr;
    }
  }
  ParentAttribute(const ParentAttribute&) = delete;
  ParentAttribute& operator=(const ParentAttribute&) = delete;
  ~ParentAttribute() {
    if (list_) DeleteProcThreadAttributeList(list_);
  }
  LPPROC_THREAD_ATTRIBUTE_LIST get() const { return list_; }

 private:
  HANDLE parent_;  // the attribute points at this member
  std::vector<unsigned char> buffer_;
  LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
};

}  // namespace

DWORD DesktopShellProcess() noexcept {
  const HWND shell = GetShellWindow();
  DWORD process = 0;
  if (shell) GetWindowThreadProcessId(shell, &process);
  return process;
}

bool StartAsDesktopUser(const std::wstring& program, const std::wstring& arguments,
                        const std::wstring& folder) noexcept {
  try {
    const DWORD shellPid = DesktopShellProcess();
    if (shellPid == 0) return false;
    const UniqueHandle parent(
        OpenProcess(PROCESS_CREATE_PROCESS | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, shellPid));
    if (!parent) return false;
    const ParentAttribute attribute(parent.get());
    if (!attribute.get()) return false;
    const UserEnvironment environment(parent.get());

    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.lpAttributeList = attribute.get();
    std::wstring commandLine = L"\"" + program + L"\"";
    if (!arguments.empty()) commandLine += L" " + arguments;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                        EXTENDED_STARTUPINFO_PRESENT | CREATE_UNICODE_ENVIRONMENT, environment.get(),
                        folder.empty() ? nullptr : folder.c_str(), &startup.StartupInfo, &process)) {
      return false;
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
  } catch (...) {
    return false;  // only an allocation can fail here
  }
}

}  // namespace win
