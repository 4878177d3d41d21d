#pragma once
// What an installation of a record into a folder makes, as data: the files
// and the folders they make, "G_ls.cx", the registry keys and values, the
// shortcut files. The engine executes this description item by item, the
// uninstaller reverses it, mksetup and start-up judge a record by the same
// rules (package/record_check.h). Two descriptions compare item by item
// (operator==), for telling what one installation makes that another does
// not.
//
// Texts and paths are GBK, as in the record. A full path is the install
// folder followed by what the record gives, with no separator added or
// removed. A registry key path is taken from its root whether or not it
// begins with a backslash (each key is opened afresh from its root).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "package/name_rules.h"
#include "package/product_record.h"

namespace setup {

// ---- names and paths -------------------------------------------------------
// The rules they follow: package/name_rules.h.

// The record as built (the SETUPINI bytes), left beside the installed files.
inline constexpr char kInstalledRecordName[] = "G_ls.cx";
// The uninstaller's path in the install folder; the uninstall entry and
// the uninstall shortcut point at it, and mksetup packs ours there.
inline constexpr char kUninstallerRelPath[] = "\\uninstall.exe";

// A file entry whose target path holds "*." names files by a pattern: the
// installation skips it, so there is nothing of it to remove.
inline bool IsPatternEntry(std::string_view target) { return target.find("*.") != std::string_view::npos; }

// ---- the description --------------------------------------------------------

enum class FileFate {
  kWritten,  // written to its target
  kPattern,  // a wildcard name: skipped by design, nothing made
  kOutside,  // its RelPath leaves the install folder (a damaged record): never written
};

// One entry of the record's file table.
struct PackedFile {
  std::string target;  // install folder + RelPath
  FileFate fate = FileFate::kWritten;
  int64_t offset = 0;  // its bytes in the payload, as the record gives
  int64_t size = 0;    // them (unchecked here: record_check.h)
  bool operator==(const PackedFile&) const = default;
};

// A folder below the install folder that the files' RelPaths make.
struct MadeFolder {
  std::string path;  // full path
  int depth = 1;     // levels below the install folder
  bool operator==(const MadeFolder&) const = default;
};

enum class RegistryRoot { kLocalMachine, kCurrentUser };

enum class ValueType {
  kString,  // REG_SZ: `text`
  kNumber,  // REG_DWORD: `number` (a boolean as 1 or 0)
  kTexts,   // REG_MULTI_SZ: `texts`; an empty list is no value (one that is there goes)
};

struct RegistryValue {
  std::string name;
  ValueType type = ValueType::kString;
  std::string text;
  int32_t number = 0;
  std::vector<std::string> texts;
  // The data as a log shows it: the text, the number in decimal, or the
  // texts joined by "; ".
  std::string DataText() const;
  bool operator==(const RegistryValue&) const = default;
};

// A key, created when missing, and the values written into it in order.
struct RegistryKey {
  RegistryRoot root = RegistryRoot::kLocalMachine;
  std::string path;
  std::vector<RegistryValue> values;
  bool operator==(const RegistryKey&) const = default;
};

// A key as a log and a list name it: "HKLM\" or "HKCU\" (with
// `fullRoot`, "HKEY_LOCAL_MACHINE\" or "HKEY_CURRENT_USER\"), then its
// path without a leading backslash.
std::string KeyText(RegistryRoot root, std::string_view path, bool fullRoot = false);

// Registry key paths compare without their leading backslashes and without
// regard to the case of Latin letters, as the registry compares them: the
// path in the form compared.
std::string KeyForComparison(std::string_view path);
// Whether the key `key` is `base` or lies below it.
bool KeyAtOrBelow(std::string_view key, std::string_view base);

// A registry key by its root and path.
struct KeyName {
  RegistryRoot root = RegistryRoot::kLocalMachine;
  std::string path;
  bool operator==(const KeyName&) const = default;
};

// What the installations of a product made that was not there before the
// first of them, kept in the product key's lists (product_value::
// kCreatedKeys, kCreatedFolders) and merged across upgrades: keys from the
// root down to the vendor key and to each extra value's key (KeysWritten),
// and the folders above the install folder that the folder check made.
struct CreatedItems {
  std::vector<KeyName> keys;
  std::vector<std::string> folders;  // full paths, without a trailing backslash
  bool operator==(const CreatedItems&) const = default;
};

// A key as the product key's list holds it (KeyText), and back: nothing
// for a text of another form or an empty path.
inline std::string CreatedKeyText(const KeyName& key) { return KeyText(key.root, key.path); }
std::optional<KeyName> ParseCreatedKey(std::string_view text);

// One shortcut: the file caption + ".lnk" in the Programs-menu group, on
// the desktop, or both (the group's first).
struct Shortcut {
  std::string caption;
  std::string target;  // a full path
  std::string arguments;
  bool inGroup = false;
  bool onDesktop = false;
  bool operator==(const Shortcut&) const = default;
};

struct Installation {
  std::string folder;  // the install folder, as given

  // Every file entry in use, in table order; then the record file.
  std::vector<PackedFile> files;
  // The folders the written files' RelPaths make, each once (Latin letters
  // in any case), in the order they are first made.
  std::vector<MadeFolder> folders;
  std::string recordFile;  // folder + "\G_ls.cx"

  // The product's own keys under HKEY_LOCAL_MACHINE, written in this order:
  // a failure among them ends the installation.
  RegistryKey vendorKey;       // "Site", "Author"
  RegistryKey productKey;      // "Setup", "Version", "Folder", "Date"; "RecordSha256" when the digest is given
  RegistryKey uninstallEntry;  // what the list of installed programs reads
  // One per RegValues entry in use, in table order: its key and its one
  // value, or no value (Kind other than 0, 1, 2: the key alone). A failure
  // drops the entry.
  std::vector<RegistryKey> extraValues;

  std::string group;  // the Programs-menu group's name: ProductName
  // One per shortcut entry whose FileIndex names a file, in table order,
  // then the uninstall shortcut (in the group only).
  std::vector<Shortcut> shortcuts;

  // What the product's installations created, this one among them, for the
  // product key's lists (CreatedLists), written after the extra values;
  // empty in a description of the record alone: the engine, which looks at
  // the machine, fills it in.
  CreatedItems created;

  bool operator==(const Installation&) const = default;
};

// What installing `record` into `folder` makes, every entry of its tables
// (ProductRecord: beyond 256 too; a fixed count above 256 counts as 256);
// nothing is refused here: a file leaving the folder is marked kOutside, a
// shortcut to no file is left out. `recordDigest` is the text of the record
// file's SHA-256 (product_value::kRecordDigest), the product key's last
// value; the engine, which has the bytes, gives it. A description without
// it (the uninstaller's plan, which removes the whole key) lacks that value
// alone.
Installation DescribeInstallation(const ProductRecord& record, const std::string& folder,
                                  const std::string& recordDigest = {});

// The keys an installation of `in` opens, creating what is missing, that
// are not its own trees: every key from the root down to the vendor key and
// to each extra value's key (split by GBK characters), each once, outermost
// first; none at or below the product key or the uninstall entry, which go
// whole. The engine records those that were not there.
std::vector<KeyName> KeysWritten(const Installation& in);

// The product key's two lists holding `created` (in.created, or what of it
// is still there), as the engine writes them: each list a REG_MULTI_SZ, an
// empty one no value.
RegistryKey CreatedLists(const Installation& in, const CreatedItems& created);

// The uninstall entry's command line: the uninstaller's full path, quoted
// so that a folder with blanks cannot make the system run another program.
std::string UninstallCommand(const std::string& folder);

// The caption of the uninstall shortcut in the product's Programs group.
// A stored fact, not a window text: the shortcut's file is named by it, and
// the uninstaller computes it again to find the file. It stays these bytes
// whatever language the windows speak.
inline std::string UninstallShortcutCaption(const std::string& productName) { return "卸载" + productName; }

// The file of a shortcut `caption` in `folder` (the desktop or the group).
inline std::string ShortcutFile(const std::string& folder, const std::string& caption) {
  return folder + "\\" + caption + ".lnk";
}

}  // namespace setup
