#pragma once
// What every installation leaves and its uninstaller looks for: the two
// files of the package itself in the install folder (the record, read back
// by the uninstaller, and the uninstaller, which mksetup packs into every
// product that brings none), the entries never written, and the uninstall
// shortcut's caption.
#include <string>
#include <string_view>

namespace setup {

// The record as built (the SETUPINI bytes), beside the installed files.
inline constexpr char kInstalledRecordName[] = "G_ls.cx";
// The uninstaller's path in the install folder; the uninstall entry and
// the uninstall shortcut point at it.
inline constexpr char kUninstallerRelPath[] = "\\uninstall.exe";

// A file entry whose target path holds "*." names files by a pattern: the
// installation skips it, so there is nothing of it to remove.
inline bool IsPatternEntry(std::string_view target) { return target.find("*.") != std::string_view::npos; }

// The caption of the uninstall shortcut in the product's Programs group.
inline std::string UninstallShortcutCaption(const std::string& productName) { return "卸载" + productName; }

}  // namespace setup
