#pragma once
// The wizard as a program, apart from the settings of its process.
#include <windows.h>

namespace setup {

// Runs the wizard on the package that `module` carries, in the folder of
// the module's file, until the window ends; returns the program's exit
// status: 0, or 1 when the window could not be built.
int WizardMain(HMODULE module);

}  // namespace setup
