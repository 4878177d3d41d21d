#include "wizard/web_launch.h"

#include <windows.h>

#include <memory>

#include "win/handles.h"
#include "win/registry.h"
#include "win/system_dll.h"
#include "win/text.h"
#include "wizard/rules/web_address.h"

namespace setup {

std::string HtmlBrowserPath() {
  win::Registry registry(HKEY_CLASSES_ROOT, KEY_QUERY_VALUE);
  if (registry.OpenKey("\\htmlfile\\shell\\open\\command", false) != ERROR_SUCCESS) return {};
  try {
    return BrowserPathFromCommand(registry.ReadString(""));
  } catch (const std::exception&) {
    return {};  // a default value that is not a string names no browser
  }
}

DWORD DesktopShellProcess() {
  const HWND shell = GetShellWindow();
  DWORD process = 0;
  if (shell) GetWindowThreadProcessId(shell, &process);
  return process;
}

DWORD StartAsDesktopUser(const std::wstring& program, const std::wstring& parameters) noexcept {
  try {
    const DWORD shellProcess = DesktopShellProcess();
    if (shellProcess == 0) return 0;
    win::UniqueHandle shell(OpenProcess(PROCESS_CREATE_PROCESS, FALSE, shellProcess));
    if (!shell) return 0;
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    if (size == 0) return 0;
    const auto buffer = std::make_unique<char[]>(size);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(buffer.get());
    if (!InitializeProcThreadAttributeList(list, 1, 0, &size)) return 0;
    HANDLE parent = shell.get();
    PROCESS_INFORMATION info{};
    bool started = false;
    // Without the parent the program would be the installer's child, with
    // its elevated token: it is never started that way.
    if (UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_PARENT_PROCESS, &parent, sizeof(parent), nullptr,
                                  nullptr)) {
      STARTUPINFOEXW startup{};
      startup.StartupInfo.cb = sizeof(startup);
      startup.StartupInfo.dwFlags = STARTF_USESHOWWINDOW;
      startup.StartupInfo.wShowWindow = SW_SHOW;
      startup.lpAttributeList = list;
      std::wstring commandLine = L"\"" + program + L"\" " + parameters;
      started = CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                               EXTENDED_STARTUPINFO_PRESENT, nullptr, nullptr, &startup.StartupInfo, &info) != FALSE;
    }
    DeleteProcThreadAttributeList(list);
    if (!started) return 0;
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return info.dwProcessId;
  } catch (...) {
    return 0;  // only an allocation can fail here; nothing starts
  }
}

void OpenUrlInBrowser(std::string_view url) noexcept {
  try {
    const std::string browser = HtmlBrowserPath();
    // An empty program names no browser: there is none to start.
    if (browser.empty()) return;
    StartAsDesktopUser(win::WideFromGbk(browser), win::WideFromGbk(url));
  } catch (...) {
    // Only an allocation can fail here; the page then stays closed.
  }
}

void OpenTutorialPage(std::string_view siteBaseUrl, std::string_view productName,
                      ConnectedStateQuery connectedState) noexcept {
  try {
    const std::string address = TutorialAddress(siteBaseUrl, productName);
    DWORD flags = 0;
    const bool connected = connectedState && connectedState(&flags, 0) != FALSE;
    if (ConnectionAllowsTutorial(connected, flags)) OpenUrlInBrowser(address);
  } catch (...) {
    // As above: nothing is reported.
  }
}

void OpenTutorialPage(std::string_view siteBaseUrl, std::string_view productName) noexcept {
  static const auto internetGetConnectedState =
      win::SystemFunction<ConnectedStateQuery>(L"wininet.dll", "InternetGetConnectedState");
  OpenTutorialPage(siteBaseUrl, productName, internetGetConnectedState);
}

}  // namespace setup
