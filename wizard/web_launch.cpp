#include "wizard/web_launch.h"

#include <windows.h>

#include "win/desktop_user.h"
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

void OpenUrlInBrowser(std::string_view url) noexcept {
  try {
    const std::string browser = HtmlBrowserPath();
    // An empty program names no browser: there is none to start.
    if (browser.empty()) return;
    win::StartAsDesktopUser(win::WideFromGbk(browser), win::WideFromGbk(url), L"");
  } catch (...) {
    // Only an allocation can fail here; the page then stays closed.
  }
}

void OpenTutorialPage(std::string_view address, ConnectedStateQuery connectedState) noexcept {
  try {
    DWORD flags = 0;
    const bool connected = connectedState && connectedState(&flags, 0) != FALSE;
    if (ConnectionAllowsTutorial(connected, flags)) OpenUrlInBrowser(address);
  } catch (...) {
    // As above: nothing is reported.
  }
}

void OpenTutorialPage(std::string_view address) noexcept {
  static const auto internetGetConnectedState =
      win::SystemFunction<ConnectedStateQuery>(L"wininet.dll", "InternetGetConnectedState");
  OpenTutorialPage(address, internetGetConnectedState);
}

}  // namespace setup
