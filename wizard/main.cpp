// The installer's entry: the settings of the whole process, then the wizard.
#include <windows.h>

#include "win/text.h"
#include "wizard/rules/command_line.h"
#include "wizard/silent_install.h"
#include "wizard/wizard_main.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  // Before anything else loads: DLLs come from the system folder only, so a
  // DLL planted beside the installer (say in a downloads folder) is never
  // loaded.
  SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
  // The installation blocks the window by design; this keeps Windows from
  // swapping it for a "not responding" ghost meanwhile.
  DisableProcessWindowsGhosting();
  // The command line matters only when it holds the silent switch; the
  // wizard reads none.
  const setup::InstallSwitches switches = setup::ParseInstallSwitches(win::Utf8FromWide(GetCommandLineW()));
  if (switches.silent) return setup::SilentInstallMain(instance, switches);
  return setup::WizardMain(instance);
}
