#pragma once
// The unattended install ("/S"): start-up, the folder and the installation
// without a window, a question or a browser, judged by the exit status.
#include <windows.h>

#include "package/instance_lock_win.h"
#include "wizard/rules/command_line.h"

namespace setup {

// The exit statuses of an unattended install.
enum SilentStatus : int {
  kSilentInstalled = 0,     // everything written
  kSilentFolderRefused = 1,  // the folder was refused: nothing installed
  kSilentFilesFailed = 2,   // installed, but files could not be written
  kSilentStartUpFailed = 3,  // a damaged package or a start-up error (the log
                             // that cannot be created or is a link among them): nothing installed
  kSilentEngineFailed = 4,  // an error ended the installation; what was written stays
  // Another installer or uninstaller of the product runs: nothing done, no
  // log written (it may be that run's).
  kSilentInstanceBusy = kInstanceBusyStatus,
};

// Installs the package that `module` carries without showing anything:
// first the product's one-at-a-time guard (TakeInstanceGuard), then the
// log, then the wizard's start-up (RunStartUp: an earlier installation is installed over,
// a damaged package is not installed), the product's processes ended as the
// wizard's Next ends them, the folder (`switches.folder`, else the one
// start-up chose) through the folder page's check (CheckInstallFolder, also
// refusing a lossy text and one over 128 bytes, and a given folder by the
// rules of a folder given on the command line), then the installation, a
// file that cannot be written skipped and counted. Over an earlier
// installation whose record is bound, the installation first removes what
// that one made and this one will not make again, ending the product's
// running programs without asking (no one is there to answer); each item
// removed is logged as "removed (earlier version): ...", and an earlier
// record that is missing, damaged or unbound is logged with the reason
// nothing of it is removed. With `switches.logFile`, each step goes into
// that file (UTF-8). Returns the exit status.
int SilentInstallMain(HMODULE module, const InstallSwitches& switches);

}  // namespace setup
