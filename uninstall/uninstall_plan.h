#pragma once
// What the uninstaller removes, and in which order, worked out from the
// record that the installation left in the install folder ("G_ls.cx") and
// the folders the installation used. Pure logic on bytes: the Windows side
// (removal_win.h) carries the steps out.
//
// Paths and key paths are GBK, as in the record. A key path begins with a
// backslash and is taken from its root (win::Registry).
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "package/setup_config.h"

namespace setup {

// How "G_ls.cx" reads.
enum class RecordReading {
  kSound,    // the record is in `config`
  kDamaged,  // not a framed record, or one whose tables or names do not hold together
};

// Inflates the framed bytes of "G_ls.cx" into `config` (up to 207160
// bytes; a shorter record fills only the start, as the wizard takes it) and
// checks it: the counts and the shortcuts' file indices as the wizard
// checks them (the payload is not here, so only a negative Offset or Size
// is a file entry's fault), and the names that make the product's registry
// keys (VendorName, FolderName, ProductName), which must each name one key:
// a blank name, or one holding a backslash, would make the product key or
// the uninstall entry a key that is not the product's own (all of
// "...\Uninstall", say). A declared inflated size beyond the record is
// never allocated.
RecordReading ReadInstalledRecord(std::span<const uint8_t> framed, SetupConfig& config);

enum class RegistryRoot { kLocalMachine, kCurrentUser };

struct RemovalStep {
  enum class Kind {
    kFile,           // a file; one in use is removed at the next restart
    kFolderIfEmpty,  // a folder, only when nothing is left in it
    kKeyTree,        // a key with its values and everything below it
    kVendorKey,      // the vendor key: whole, only when it holds nothing but "Site" and "Author"
    kValue,          // one value of a key
  };
  Kind kind = Kind::kFile;
  std::string path;  // a full path, or a key path
  RegistryRoot root = RegistryRoot::kLocalMachine;
  std::string valueName;  // kValue only

  bool operator==(const RemovalStep&) const = default;
};

// The folders the installation used, GBK, without a trailing backslash.
struct InstalledFolders {
  std::string installFolder;  // where the uninstaller and "G_ls.cx" lie
  std::string desktop;        // empty when unknown: no desktop shortcut is looked for
  std::string programs;       // empty when unknown: no group is looked for
};

struct UninstallPlan {
  std::vector<RemovalStep> steps;
  // The product's folders, for a look at what stays in them: the install
  // folder, and the Programs-menu group (empty when none is looked for).
  std::string installFolder;
  std::string groupFolder;
  // Files the record lists that do not lie in the install folder (a path
  // that climbs out of it): never touched, only named.
  std::vector<std::string> outside;
};

// The steps, in order:
//  1. the shortcuts: for each shortcut entry in use, the desktop file for
//     Place 0 and every value but 1, the group file for every Place but 0;
//     the uninstall shortcut "卸载" + ProductName; then the group folder
//     when empty. A caption or group name that is not one plain file name
//     (a path separator, a drive colon, "." or "..") is left alone;
//  2. every packed file at install folder + RelPath (wildcard entries,
//     which were never written, are skipped), then "G_ls.cx", then every
//     folder the RelPaths made, deepest first, when empty;
//  3. the uninstall entry and the product key, each with everything below
//     it; each extra value the installation wrote (Kind 0, 1, 2) in its key
//     and root (the keys stay: those below the product key went with it);
//     last the vendor key, once nothing of this product is left in it.
UninstallPlan PlanUninstall(const SetupConfig& record, const InstalledFolders& folders);

}  // namespace setup
