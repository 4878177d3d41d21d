#pragma once
// What the uninstaller removes, and in which order: the reverse of what the
// installation of the record it left in the install folder ("G_ls.cx")
// made there (package/installation.h) and in the shell folders it used.
// Pure logic on bytes: the Windows side (removal_win.h) carries the steps
// out. Both programs plan with it: the uninstaller its removal, the
// engine its cleanup before an upgrade.
//
// Paths and key paths are GBK, as in the record. A key path begins with a
// backslash and is taken from its root (win::Registry).
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "package/installation.h"
#include "package/product_record.h"

namespace setup {

// How "G_ls.cx" reads.
enum class RecordReading {
  kSound,    // the record is in `record`
  kDamaged,  // not a framed record, or one whose tables or names do not hold together
};

// Reads the framed bytes of "G_ls.cx" into `record` (its brand too) as
// every reader of a record does (ReadProductRecord, package/product_record.h) and judges it as start-up
// judges a package (FindRecordProblems, package/record_check.h): the
// counts, the shortcuts' file indices, the RelPaths that must stay in the
// install folder, the names that must each be one registry key (a blank
// ProductName would make the uninstall entry all of "...\Uninstall"). The
// payload is not here, so only a negative Offset or Size is a file entry's
// fault. `record` is unchanged when the bytes are no record.
RecordReading ReadInstalledRecord(std::span<const uint8_t> framed, ProductRecord& record);

struct RemovalStep {
  enum class Kind {
    kFile,           // a file; one in use is removed at the next restart
    kFolderIfEmpty,  // a folder, only when nothing is left in it
    kKeyTree,        // a key with its values and everything below it
    kVendorKey,      // the vendor key: whole, only when it holds nothing but "Site" and "Author"
    kValue,          // one value of a key
    kKeyIfEmpty,     // a key, only when it holds no value and no subkey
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

// `earlier`, then what of `now` it lacks (keys and folders compared with
// Latin letters in any case).
CreatedItems MergeCreated(const CreatedItems& earlier, const CreatedItems& now);

struct UninstallPlan {
  std::vector<RemovalStep> steps;
  // The product's folders, for a look at what stays in them: the install
  // folder, and the Programs-menu group (empty when none is looked for).
  std::string installFolder;
  std::string groupFolder;
  // Files the record lists that do not lie in the install folder (a path
  // that climbs out of it): never touched, only named.
  std::vector<std::string> outside;
  // The folders above the install folder that the installations made,
  // deepest first: each goes, when empty, once the install folder has
  // gone (the uninstaller's self-removal).
  std::vector<std::string> foldersAbove;
  // A file marked read-only is left, and listed as staying: at an upgrade,
  // where one that lies where the record lists a file is most likely the
  // user's own that the installation could not write over. The uninstaller
  // removes read-only files of the product.
  bool keepReadOnlyFiles = false;
};

// The steps, in order, from DescribeInstallation(record, install folder),
// each file and folder with the folder it is reached through (`within`):
//  1. the shortcuts, in the description's order, each one's desktop file
//     before its group file (the uninstall shortcut last), then the group
//     folder when empty. A caption that is not one plain file name
//     (IsPlainName), or a group that is no group name (IsGroupName), is
//     left alone;
//  2. every file written (wildcard entries were not; one outside the
//     install folder is only named in `outside`), then "G_ls.cx", then
//     every folder the files made, deepest first, when empty;
//  3. the uninstall entry and the product key, each with everything below
//     it; each extra value the installation wrote in its key and root (the
//     keys stay: those below the product key went with it); the vendor
//     key, once nothing of this product is left in it;
//  4. each key of `created`, deepest first, when empty. Its folders go to
//     `foldersAbove`, deepest first.
UninstallPlan PlanUninstall(const ProductRecord& record, const InstalledFolders& folders,
                            const CreatedItems& created = {});

// What installing `next` into `nextFolder` removes first of the earlier
// installation of `earlier` (the record it left, read and bound), so that
// afterwards the machine holds exactly what `next` makes. The same steps,
// `within` folders and refusals as PlanUninstall: nothing but what the
// earlier record lists is touched, so a user's own files stay.
//  - Another folder (Latin letters in any case; a trailing backslash makes
//    another): the earlier installation whole, PlanUninstall(earlier).
//  - The same folder: in PlanUninstall's order, what `earlier` made and
//    `next` will not make again: shortcut files (and the group folder when
//    the group is renamed), files, folders that `next` makes no more (when
//    empty), the uninstall entry or product key when `next` names another,
//    each value (in the uninstall entry, the product key, an extra value's
//    key) that `next` writes no more, and the vendor key when `next` names
//    another. Files both write are left to be written again; "G_ls.cx" too.
// The plan names no folder to look into (installFolder, groupFolder empty)
// in the same folder: what stays there is the new installation's. It keeps
// read-only files (keepReadOnlyFiles).
// Then, of `created` (the earlier installations'), what `next` uses no
// more, when empty: another folder's earlier install folder itself, then
// each folder above it that `nextFolder` does not lie in, deepest first
// (each reached through the folder it lies in), and each key that is none
// of `next`'s KeysWritten, deepest first.
UninstallPlan PlanUpgradeCleanup(const ProductRecord& earlier, const InstalledFolders& earlierFolders,
                                 const CreatedItems& created, const ProductRecord& next,
                                 const std::string& nextFolder);

}  // namespace setup
