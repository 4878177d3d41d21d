#pragma once
// Starting a program as the user of the desktop, not as this process: the
// installer runs elevated, and what it starts for the user afterwards (the
// product's program) must run with the user's own rights.
#include <string>

namespace win {

// Starts `program` (a full path), with `arguments` after its quoted path,
// in the folder `folder`, as a child of the desktop's shell (the process
// of the shell window): with the shell's token and the shell user's
// environment, never with this process's token. Returns false, having
// started nothing, when there is no shell window (a service, SYSTEM, no
// one logged on) or the system refuses. Does not wait for the program.
bool StartAsDesktopUser(const std::wstring& program, const std::wstring& arguments,
                        const std::wstring& folder) noexcept;

}  // namespace win
