#pragma once
// Ending running processes, by their file name or by the folder their
// program lies in: the product's programs (installed/product_programs_win.h)
// before the wizard moves on, and before the uninstaller removes the
// product's files, so that none of them is in use.
#include <windows.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace setup {

// Ends, with exit code -1, every running process whose executable file name
// equals `exeName` (GBK bytes): the whole name, byte for byte, letter case
// significant. The calling process itself is never ended. Does not wait for
// the processes to exit; every failure is silent.
void TerminateProcessesNamed(const char* exeName) noexcept;

// Ends, with exit code -1, every running process but the calling one whose
// executable lies in `folder` or below it (by its full image path, letter
// case aside; a drive's root is no product's folder and ends nothing), or
// whose file name is one of `exeNames` as TerminateProcessesNamed matches
// them; then waits up to `timeoutMs` for them to exit. Returns false when
// one of them still runs then. Every other failure is silent.
bool EndProcessesAndWait(const std::wstring& folder, std::initializer_list<const char*> exeNames,
                         DWORD timeoutMs) noexcept;

// How long the product's processes are given to exit once ended.
inline constexpr unsigned long kProcessExitTimeoutMs = 15000;

// The file names of the programs EndProcessesAndWait would end now (the
// same arguments, the same matching), each once, in the system's order:
// what a question names before they are ended.
std::vector<std::wstring> RunningProgramsOf(const std::wstring& folder,
                                            std::initializer_list<const char*> exeNames) noexcept;

}  // namespace setup
