#pragma once
// The two files of the package itself that every installation leaves in the
// install folder: the record, read back by the uninstaller, and the
// uninstaller, which mksetup packs into every product that brings none.
namespace setup {

// The record as built (the SETUPINI bytes), beside the installed files.
inline constexpr char kInstalledRecordName[] = "G_ls.cx";
// The uninstaller's path in the install folder; the uninstall entry and
// the uninstall shortcut point at it.
inline constexpr char kUninstallerRelPath[] = "\\uninstall.exe";

}  // namespace setup
