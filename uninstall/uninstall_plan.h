#pragma once
// What the uninstaller removes, and in which order: the reverse of what the
// installation of the record it left in the install folder ("G_ls.cx")
// made there (package/installation.h) and in the shell folders it used.
// Pure logic on bytes: the Windows side (removal_win.h) carries the steps
// out.
//
// Paths and key paths are GBK, as in the record. A key path begins with a
// backslash and is taken from its root (win::Registry).
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "package/brand.h"
#include "package/installation.h"
#include "package/setup_config.h"

namespace setup {

// How "G_ls.cx" reads.
enum class RecordReading {
  kSound,    // the record is in `config`
  kDamaged,  // not a framed record, or one whose tables or names do not hold together
};

// Reads the framed bytes of "G_ls.cx" into `config` (and its brand into
// `brand`, when given) as every reader of a record does
// (ReadProductRecord, package/product_record.h) and judges it as start-up
// judges a package (FindRecordProblems, package/record_check.h): the
// counts, the shortcuts' file indices, the RelPaths that must stay in the
// install folder, the names that must each be one registry key (a blank
// ProductName would make the uninstall entry all of "...\Uninstall"). The
// payload is not here, so only a negative Offset or Size is a file entry's
// fault. `config` and `brand` are unchanged when the bytes are no record.
RecordReading ReadInstalledRecord(std::span<const uint8_t> framed, SetupConfig& config, Brand* brand = nullptr);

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
  // kFile and kFolderIfEmpty: the folder `path` is reached through (the
  // install folder, the desktop, the Programs folder), which neither it
  // nor any folder between it and `path` may be a link.
  std::string within;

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

// The steps, in order, from DescribeInstallation(record, install folder),
// each file and folder with the folder it is reached through (`within`):
//  1. the shortcuts, in the description's order, each one's desktop file
//     before its group file (the uninstall shortcut last), then the group
//     folder when empty. A caption or group name that is not one plain file
//     name (IsPlainName) is left alone;
//  2. every file written (wildcard entries were not; one outside the
//     install folder is only named in `outside`), then "G_ls.cx", then
//     every folder the files made, deepest first, when empty;
//  3. the uninstall entry and the product key, each with everything below
//     it; each extra value the installation wrote in its key and root (the
//     keys stay: those below the product key went with it); last the
//     vendor key, once nothing of this product is left in it.
UninstallPlan PlanUninstall(const SetupConfig& record, const InstalledFolders& folders);

}  // namespace setup
