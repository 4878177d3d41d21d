#pragma once
// Opening web pages in the browser registered for HTML files, as the user
// of the desktop. The installer runs elevated, and the browser command is
// the user's to choose (HKCU\Software\Classes overrides HKCR): the browser
// is started by the desktop's shell, with the shell's own (unelevated)
// token, never with the installer's. Nothing here reports an outcome: a
// page that cannot be opened is silently not opened.
#include <windows.h>

#include <string>
#include <string_view>

namespace setup {

// The browser program registered for HTML files: the path cut out of the
// default value of HKCR\htmlfile\shell\open\command. Empty when the key or
// value is missing, is not a string, or holds no quoted path.
std::string HtmlBrowserPath();

// Starts the HTML browser with `url` as its whole parameter text, unchanged
// (not quoted, not escaped), as the desktop's user (win::StartAsDesktopUser).
// Nothing when no browser path is registered.
void OpenUrlInBrowser(std::string_view url) noexcept;

// How the machine's connection state is asked: the shape of wininet's
// InternetGetConnectedState (flags out, reserved argument 0).
using ConnectedStateQuery = BOOL(WINAPI*)(DWORD* flags, DWORD reserved);

// The finish page's tutorial link: opens `address` (TutorialAddress) once
// when the machine reports an internet connection through a modem, a LAN
// or a proxy, as wininet's InternetGetConnectedState tells.
void OpenTutorialPage(std::string_view address) noexcept;
// The same, asking `connectedState` (null: no answer, so no connection).
void OpenTutorialPage(std::string_view address, ConnectedStateQuery connectedState) noexcept;

}  // namespace setup
