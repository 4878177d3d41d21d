#pragma once
// The uninstaller as a program, apart from the settings of its process.
#include <windows.h>

#include <string>
#include <vector>

namespace setup {

// Runs the uninstaller whose file is `module`'s, with the command-line
// arguments `args` (without the program's name): "/S" removes silently;
// the self-removal's switch makes it the copy that removes the
// uninstaller's file. Returns the exit status (uninstall_run_win.h).
int UninstallMain(HMODULE module, const std::vector<std::wstring>& args);

}  // namespace setup
