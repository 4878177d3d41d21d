#pragma once
// Starting a program as the user of the desktop, not as this process: the
// installer runs elevated, and what it starts for the user afterwards (the
// product's program) must run with the user's own rights.
#include <string>

#include <windows.h>

namespace win {

// The process of the desktop's shell: the one that owns the shell window
// (GetShellWindow; Explorer on a user's desktop). 0 when there is none:
// SYSTEM, a service's desktop, nobody logged on.
DWORD DesktopShellProcess() noexcept;

// Starts `program` (a full path), with `arguments` after its quoted path,
// in the folder `folder` (empty: this process's), as a child of the
// desktop's shell (PROC_THREAD_ATTRIBUTE_PARENT_PROCESS): with the shell's
// token, session, job and user's environment, as if the user had started
// it; this process's (elevated) token is never used. Returns false, having
// started nothing, when there is no shell window (a service, SYSTEM, no
// one logged on) or the system refuses. Does not wait for the program.
bool StartAsDesktopUser(const std::wstring& program, const std::wstring& arguments,
                        const std::wstring& folder) noexcept;

}  // namespace win
