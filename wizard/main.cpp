// The installer's entry: the settings of the whole process, then the wizard.
#include <windows.h>

#include "wizard/wizard_main.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  // Before anything else loads: DLLs come from the system folder only, so a
  // DLL planted beside the installer (say in a downloads folder) is never
  // loaded.
  SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
  // The installation blocks the window by design; this keeps Windows from
  // swapping it for a "not responding" ghost meanwhile.
  DisableProcessWindowsGhosting();
  return setup::WizardMain(instance);
}
