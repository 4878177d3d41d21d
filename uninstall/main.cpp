// The uninstaller's entry: the settings of the whole process, then the
// uninstaller.
#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "uninstall/uninstall_main_win.h"
#include "win/handles.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  // Before anything else loads: DLLs come from the system folder only.
  SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
  // The removal blocks the window by design; no "not responding" ghost.
  DisableProcessWindowsGhosting();
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  const win::UniqueLocalMemory owned(argv);
  std::vector<std::wstring> args;
  for (int i = 1; argv && i < argc; ++i) args.emplace_back(argv[i]);
  return setup::UninstallMain(instance, args);
}
