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

// The process of the desktop's shell: the one that owns the shell window
// (GetShellWindow; Explorer on a user's desktop). 0 when there is none:
// SYSTEM, a service's desktop, nobody logged on.
DWORD DesktopShellProcess();

// Starts `program` (a full path) with the command line "\"program\"
// parameters" as a child of the desktop's shell (the system's
// PROC_THREAD_ATTRIBUTE_PARENT_PROCESS): it gets the shell's token, its
// session and its job, as if the user had started it; the installer's
// token is never used. Nothing starts without a shell to start it from.
// Returns the new process's id, 0 when none started.
DWORD StartAsDesktopUser(const std::wstring& program, const std::wstring& parameters) noexcept;

// Starts the HTML browser with `url` as its whole parameter text, unchanged
// (not quoted, not escaped), as the desktop's user (StartAsDesktopUser).
// Nothing when no browser path is registered.
void OpenUrlInBrowser(std::string_view url) noexcept;

// How the machine's connection state is asked: the shape of wininet's
// InternetGetConnectedState (flags out, reserved argument 0).
using ConnectedStateQuery = BOOL(WINAPI*)(DWORD* flags, DWORD reserved);

// The finish page's tutorial link: opens TutorialAddress(siteBaseUrl,
// productName) once when the machine reports an internet connection through
// a modem, a LAN or a proxy, as wininet's InternetGetConnectedState tells.
void OpenTutorialPage(std::string_view siteBaseUrl, std::string_view productName) noexcept;
// The same, asking `connectedState` (null: no answer, so no connection).
void OpenTutorialPage(std::string_view siteBaseUrl, std::string_view productName,
                      ConnectedStateQuery connectedState) noexcept;

}  // namespace setup
