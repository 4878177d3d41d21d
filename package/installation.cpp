/*
 * Turns a product record and an install folder into an Installation: each packed file's target and
 * fate, the folders to create, the vendor, product and uninstall registry keys, the record's extra
 * registry values, and the shortcuts. Key paths are compared with their leading backslashes
 * stripped and in ASCII lower case, so "\Software\A" and "software\a" match. KeysWritten lists
 * every key, from the root down, that the vendor key and the extra values reach outside the
 * product's own keys. CreatedLists stores a given set of created keys and folders as two text-list
 * values under the product key.
 */
#include "package/installation.h"

#include <algorithm>
#include <set>
#include <unordered_set>
#include <utility>

#include "base/strings.h"
#include "package/product_keys.h"

namespace setup {
namespace {

// The components of a path below a folder, split at every separator byte
// ("\a\b.txt" -> "", "a", "b.txt").
std::vector<std::string_view> Components(std::string_view relPath) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (size_t i = 0; i < relPath.size(); ++i) {
    if (!IsPathSeparator(relPath[i])) continue;
    parts.push_back(relPath.substr(start, i - start));
    start = i + 1;
  }
  // The last part is whatever follows the final separator: a path ending in a separator gives an
  // empty last part, and a path with no separator gives itself alone.
  parts.push_back(relPath.substr(start));
  return parts;
}

// Every entry keeps its place in the list, with folder + relPath as its target. The pattern test
// comes first, so an entry that is both a pattern and outside the folder is marked kPattern.
std::vector<PackedFile> Files(const ProductRecord& c, const std::string& folder) {
  std::vector<PackedFile> files;
  const size_t count = c.FileCount();
  files.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    const ProductFile e = c.File(i);
    PackedFile file{folder + e.relPath, FileFate::kWritten, e.offset, e.size};
    if (IsPatternEntry(file.target)) {
      file.fate = FileFate::kPattern;
    } else if (!StaysInFolder(e.relPath)) {
      file.fate = FileFate::kOutside;
    }
    files.push_back(std::move(file));
  }
  return files;
}

// The folders between the install folder and each written file, each once.
std::vector<MadeFolder> Folders(const ProductRecord& c, const std::string& folder) {
  std::vector<MadeFolder> made;
  std::unordered_set<std::string> seen;  // in lower case
  const size_t count = c.FileCount();
  for (size_t i = 0; i < count; ++i) {
    const std::string relPath = c.File(i).relPath;
    // This skips exactly the entries that Files marks kPattern or kOutside, so folders are listed
    // only for files marked kWritten.
    if (IsPatternEntry(folder + relPath) || !StaysInFolder(relPath)) continue;
    const std::vector<std::string_view> parts = Components(relPath);
    std::string sub;
    // Part 0 is the text before the leading separator, and the last part is the file name, so both
    // are skipped. For "\a\b\c.txt" the folders are "\a" at level 1 and "\a\b" at level 2.
    for (size_t level = 1; level + 1 < parts.size(); ++level) {
      sub += "\\" + std::string(parts[level]);
      // An empty or "." part still lengthens sub and counts toward the level of deeper folders,
      // but it gets no entry of its own.
      if (parts[level].empty() || parts[level] == ".") continue;
      // Duplicates are dropped without regard to case: "\A" and "\a" from two files give one
      // folder, and the first spelling seen is kept.
      if (!seen.insert(AsciiLower(sub)).second) continue;
      made.push_back({folder + sub, static_cast<int>(level)});
    }
  }
  return made;
}

RegistryValue Text(std::string name, std::string text) { return {std::move(name), ValueType::kString, std::move(text)}; }
RegistryValue Number(std::string name, int32_t number) { return {std::move(name), ValueType::kNumber, {}, number}; }

// The file whose icon the list of installed programs shows: the target of
// the first shortcut, else the uninstaller.
std::string DisplayIconPath(const ProductRecord& c, const std::string& folder) {
  if (c.ShortcutCount() > 0) {
    const int32_t index = c.Shortcut(0).fileIndex;
    // If the first shortcut names a file index outside the list, the uninstaller is used instead.
    if (index >= 0 && static_cast<size_t>(index) < c.FileCount()) return folder + c.File(static_cast<size_t>(index)).relPath;
  }
  return folder + kUninstallerRelPath;
}

// The packed files' sizes in KiB, rounded up (a 32-bit number, as the list
// of installed programs reads it).
int32_t EstimatedSizeKiB(const ProductRecord& c) {
  uint64_t bytes = 0;
  const size_t count = c.FileCount();
  for (size_t i = 0; i < count; ++i) bytes += static_cast<uint64_t>(std::max<int64_t>(c.File(i).size, 0));
  // Negative sizes count as 0. For example, 1025 bytes gives (1025 + 1023) / 1024 = 2 KiB, and the
  // total is capped at INT32_MAX so the cast cannot wrap.
  return static_cast<int32_t>(std::min<uint64_t>((bytes + 1023) / 1024, INT32_MAX));
}

RegistryKey UninstallEntry(const ProductRecord& record, const std::string& folder) {
  const SetupConfig& c = record.config;
  const std::string command = UninstallCommand(folder);
  const std::string author = c.Text(field::kAuthorName);
  // Publisher falls back to the vendor name when the author field is empty. DisplayIcon appends
  // ",0" to choose the file's first icon. NoModify and NoRepair are both set to 1.
  RegistryKey key{RegistryRoot::kLocalMachine, UninstallKeyPath(c),
                  {
                      Text("DisplayName", c.ProductName()),
                      Text("UninstallString", command),
                      // What deployment tools read to remove the product silently.
                      Text("QuietUninstallString", command + " /S"),
                      Text("DisplayVersion", c.Text(field::kVersionText)),
                      Text("Publisher", author.empty() ? c.Text(field::kVendorName) : author),
                      Text("InstallLocation", folder),
                      Text("DisplayIcon", DisplayIconPath(record, folder) + ",0"),
                      Number("EstimatedSize", EstimatedSizeKiB(record)),
                      Number("NoModify", 1),
                      Number("NoRepair", 1),
                  }};
  // URLInfoAbout is added only when the web site field is not empty.
  if (const std::string site = c.Text(field::kWebSite); !site.empty()) key.values.push_back(Text("URLInfoAbout", site));
  return key;
}

// Kind 0 boolean, 1 string, 2 integer; any other writes no value.
RegistryKey ExtraValue(const SetupRegValueEntry& e) {
  RegistryKey key{e.useCurrentUser ? RegistryRoot::kCurrentUser : RegistryRoot::kLocalMachine, e.keyPath, {}};
  switch (e.kind) {
    // Any nonzero boolValue is stored as 1.
    case 0: key.values.push_back(Number(e.valueName, e.boolValue != 0 ? 1 : 0)); break;
    case 1: key.values.push_back(Text(e.valueName, e.stringValue)); break;
    case 2: key.values.push_back(Number(e.valueName, e.intValue)); break;
    // An unknown kind still returns the key, with an empty value list.
    default: break;
  }
  return key;
}

std::vector<Shortcut> Shortcuts(const ProductRecord& c, const std::string& folder) {
  std::vector<Shortcut> shortcuts;
  const size_t files = c.FileCount();
  const size_t count = c.ShortcutCount();
  for (size_t i = 0; i < count; ++i) {
    const SetupShortcutEntry s = c.Shortcut(i);
    if (s.fileIndex < 0 || static_cast<size_t>(s.fileIndex) >= files) continue;  // only in a damaged record
    // Place 0: the desktop; 1: the group; any other: both.
    shortcuts.push_back({s.caption, folder + c.File(static_cast<size_t>(s.fileIndex)).relPath, s.arguments, s.place != 0,
                         s.place != 1});
  }
  // The uninstaller's shortcut comes last and goes only in the group, not on the desktop. Its
  // fourth field is group and its fifth is desktop, matching the place tests above.
  shortcuts.push_back({UninstallShortcutCaption(c.config.ProductName()), folder + kUninstallerRelPath, "", true, false});
  return shortcuts;
}

}  // namespace

std::string RegistryValue::DataText() const {
  switch (type) {
    case ValueType::kString: return text;
    case ValueType::kNumber: return std::to_string(number);
    case ValueType::kTexts: break;
  }
  std::string data;
  // Entries are joined with "; ", so {"a", "b"} gives "a; b".
  for (const std::string& entry : texts) data += (data.empty() ? "" : "; ") + entry;
  return data;
}

// Leading backslashes are dropped and exactly one is put after the root's name, so (kCurrentUser,
// "\\Software\X", false) gives "HKCU\Software\X". Any root other than kCurrentUser is named as the
// local machine.
std::string KeyText(RegistryRoot root, std::string_view path, bool fullRoot) {
  while (!path.empty() && path.front() == '\\') path.remove_prefix(1);
  const bool user = root == RegistryRoot::kCurrentUser;
  const char* name = fullRoot ? (user ? "HKEY_CURRENT_USER" : "HKEY_LOCAL_MACHINE") : (user ? "HKCU" : "HKLM");
  return name + ("\\" + std::string(path));
}

std::string KeyForComparison(std::string_view path) {
  while (!path.empty() && path.front() == '\\') path.remove_prefix(1);
  return AsciiLower(path);
}

bool KeyAtOrBelow(std::string_view key, std::string_view base) {
  const std::string k = KeyForComparison(key), b = KeyForComparison(base);
  // The key must equal the base, or continue it with a separator: "Software\A\B" is at or below
  // "Software\A", but "Software\AB" is not.
  return k == b || (k.size() > b.size() && k.compare(0, b.size(), b) == 0 && k[b.size()] == '\\');
}

std::optional<KeyName> ParseCreatedKey(std::string_view text) {
  KeyName key;
  // Only the short forms "HKCU\" and "HKLM\" are accepted, and the match is case-sensitive. An
  // HKLM text keeps KeyName's default root.
  if (text.starts_with("HKCU\\")) {
    key.root = RegistryRoot::kCurrentUser;
  } else if (!text.starts_with("HKLM\\")) {
    return std::nullopt;
  }
  text.remove_prefix(5);
  while (!text.empty() && text.front() == '\\') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  // Any extra leading backslashes are dropped and exactly one is put back, so "HKCU\\Software"
  // gives "\Software". A text with nothing after the prefix gives nullopt.
  key.path = "\\" + std::string(text);
  return key;
}

std::vector<KeyName> KeysWritten(const Installation& in) {
  // Keys on the local machine at or below the product key or the uninstall entry are left out of
  // the list.
  const auto ownTree = [&](const KeyName& key) {
    return key.root == RegistryRoot::kLocalMachine &&
           (KeyAtOrBelow(key.path, in.productKey.path) || KeyAtOrBelow(key.path, in.uninstallEntry.path));
  };
  std::vector<KeyName> keys;
  std::set<std::pair<RegistryRoot, std::string>> seen;
  const auto add = [&](RegistryRoot root, std::string_view path) {
    while (!path.empty() && path.front() == '\\') path.remove_prefix(1);
    // Every key from the root down, split by GBK characters: the second
    // byte of a double-byte character is no separator.
    for (size_t i = 0; i <= path.size(); ++i) {
      if (i < path.size() && path[i] != '\\') {
        if (IsGbkLeadByte(path[i])) ++i;
        continue;
      }
      // At each separator, and once at the end, the key is the path's first i bytes, so
      // "Software\V" gives "\Software" and then "\Software\V".
      const KeyName key{root, "\\" + std::string(path.substr(0, std::min(i, path.size())))};
      // size > 1 skips the bare "\" that an empty path gives. Keys are deduplicated by root and by
      // lower-case path, so a prefix shared by several values is listed only once.
      if (key.path.size() > 1 && !ownTree(key) && seen.emplace(root, KeyForComparison(key.path)).second) {
        keys.push_back(key);
      }
    }
  };
  // The vendor key's parts come first, then each extra value's parts, in record order.
  add(in.vendorKey.root, in.vendorKey.path);
  for (const RegistryKey& key : in.extraValues) add(key.root, key.path);
  return keys;
}

RegistryKey CreatedLists(const Installation& in, const CreatedItems& created) {
  RegistryValue keys{product_value::kCreatedKeys, ValueType::kTexts};
  for (const KeyName& key : created.keys) keys.texts.push_back(CreatedKeyText(key));
  RegistryValue folders{product_value::kCreatedFolders, ValueType::kTexts};
  folders.texts = created.folders;
  return {in.productKey.root, in.productKey.path, {std::move(keys), std::move(folders)}};
}

// The path is quoted so that a folder containing spaces stays one argument; the uninstall entry
// appends " /S" to this same text.
std::string UninstallCommand(const std::string& folder) { return "\"" + folder + kUninstallerRelPath + "\""; }

Installation DescribeInstallation(const ProductRecord& record, const std::string& folder,
                                  const std::string& recordDigest) {
  const SetupConfig& c = record.config;
  Installation in;
  in.folder = folder;
  in.files = Files(record, folder);
  in.folders = Folders(record, folder);
  in.recordFile = folder + "\\" + kInstalledRecordName;

  in.vendorKey = {RegistryRoot::kLocalMachine, VendorKeyPath(c),
                  {Text(vendor_value::kSite, c.Text(field::kWebSite)), Text(vendor_value::kAuthor, c.Text(field::kAuthorName))}};
  in.productKey = {RegistryRoot::kLocalMachine, ProductKeyPath(c),
                   {Number(product_value::kInstalled, 1), Text(product_value::kVersion, c.Text(field::kVersionText)),
                    Text(product_value::kFolder, folder), Text(product_value::kDate, c.Text(field::kInstallDate))}};
  // The digest value is written only when a digest was given.
  if (!recordDigest.empty()) in.productKey.values.push_back(Text(product_value::kRecordDigest, recordDigest));
  in.uninstallEntry = UninstallEntry(record, folder);
  const size_t values = record.RegValueCount();
  for (size_t i = 0; i < values; ++i) in.extraValues.push_back(ExtraValue(record.RegValue(i)));

  // The shortcut group is named after the product.
  in.group = c.ProductName();
  in.shortcuts = Shortcuts(record, folder);
  return in;
}

}  // namespace setup
