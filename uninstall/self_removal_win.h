#pragma once
// The uninstaller's own file: a running program cannot delete it, so a copy
// of the program outside the install folder removes it once the uninstaller
// has ended.
//
//  1. The uninstaller, its work done, copies its file into a place no
//     program of a user can write or replace: a fresh folder in the
//     Windows folder's "Temp" (never the user's temporary folder, which
//     the user's own programs write), made with an access list for SYSTEM
//     and Administrators alone (kAdministratorsOnlyAccess), and held open,
//     shared with no one who would delete it, until the copy has started;
//     the copy's file is held too once written, so that no one can change
//     it. It starts the copy, elevated as itself, with kRemoveAfterSwitch,
//     an inherited handle of its own process, its file and whether the
//     install folder may go at the next restart; then it ends with the
//     run's exit status.
//  2. The copy waits until that process has ended, deletes its file (or
//     marks it for removal at the next restart), removes the install folder
//     when empty (or marks it, when told it may go) and then each folder
//     above it that the installations made, when empty, deepest first;
//     marks its own file and folder for removal at the next restart, and
//     ends. An install folder
//     that is a link, or holds one on the way to the file, is left alone.
#include <windows.h>

#include <string>
#include <vector>

namespace setup {

// The command-line switch that makes the program the copy.
inline constexpr wchar_t kRemoveAfterSwitch[] = L"/RemoveAfter";

// Step 1 for the running uninstaller, whose file is `ownFile`. Returns
// false when the copy cannot be made or started: `ownFile` (and, when
// `folderMayGoAtRestart`, its folder) are then marked for removal at the
// next restart instead; `stays` (GBK lines for the finished page) names them
// so, or as not removed when even that fails. `foldersAbove` (GBK, deepest
// first): the folders above the install folder that the installations
// made (UninstallPlan::foldersAbove), for the copy.
bool StartSelfRemoval(const std::wstring& ownFile, bool folderMayGoAtRestart, std::vector<std::string>& stays,
                      const std::vector<std::string>& foldersAbove = {});

// Step 2, in the copy: `args` are the arguments after kRemoveAfterSwitch.
// Returns the copy's exit status: 0, or 2 when the arguments are not the
// copy's.
int FinishSelfRemoval(const std::vector<std::wstring>& args);

}  // namespace setup
