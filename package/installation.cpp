#include "package/installation.h"

#include <algorithm>

#include "base/strings.h"
#include "package/product_keys.h"

namespace setup {
namespace {

// Whether `name`, read by characters, holds a single-byte character of `bad`
// or a control character (when `controls`).
bool HoldsAnyOf(std::string_view name, std::string_view bad, bool controls) {
  for (size_t i = 0; i < name.size(); ++i) {
    if (IsGbkLeadByte(name[i])) {
      ++i;
      continue;
    }
    if (controls && static_cast<unsigned char>(name[i]) < 0x20) return true;
    if (bad.find(name[i]) != std::string_view::npos) return true;
  }
  return false;
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The components of a path below a folder, split at every separator byte
// ("\a\b.txt" -> "", "a", "b.txt").
std::vector<std::string_view> Components(std::string_view relPath) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (size_t i = 0; i < relPath.size(); ++i) {
    if (!IsSeparator(relPath[i])) continue;
    parts.push_back(relPath.substr(start, i - start));
    start = i + 1;
  }
  parts.push_back(relPath.substr(start));
  return parts;
}

std::vector<PackedFile> Files(const SetupConfig& c, const std::string& folder) {
  std::vector<PackedFile> files;
  const int count = EntriesInUse(c.FileCount());
  for (int i = 0; i < count; ++i) {
    const SetupFileEntry e = c.File(i);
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
std::vector<MadeFolder> Folders(const SetupConfig& c, const std::string& folder) {
  std::vector<MadeFolder> made;
  std::vector<std::string> seen;  // in lower case
  const int count = EntriesInUse(c.FileCount());
  for (int i = 0; i < count; ++i) {
    const std::string relPath = c.File(i).relPath;
    if (IsPatternEntry(folder + relPath) || !StaysInFolder(relPath)) continue;
    const std::vector<std::string_view> parts = Components(relPath);
    std::string sub;
    for (size_t level = 1; level + 1 < parts.size(); ++level) {
      sub += "\\" + std::string(parts[level]);
      if (parts[level].empty() || parts[level] == ".") continue;
      const std::string lower = AsciiLower(sub);
      if (std::find(seen.begin(), seen.end(), lower) != seen.end()) continue;
      seen.push_back(lower);
      made.push_back({folder + sub, static_cast<int>(level)});
    }
  }
  return made;
}

RegistryValue Text(std::string name, std::string text) { return {std::move(name), ValueType::kString, std::move(text), 0}; }
RegistryValue Number(std::string name, int32_t number) { return {std::move(name), ValueType::kNumber, {}, number}; }

// The file whose icon the list of installed programs shows: the target of
// the first shortcut, else the uninstaller.
std::string DisplayIconPath(const SetupConfig& c, const std::string& folder) {
  if (EntriesInUse(c.ShortcutCount()) > 0) {
    const int32_t index = c.Shortcut(0).fileIndex;
    if (index >= 0 && index < EntriesInUse(c.FileCount())) return folder + c.File(index).relPath;
  }
  return folder + kUninstallerRelPath;
}

// The packed files' sizes in KiB, rounded up (a 32-bit number, as the list
// of installed programs reads it).
int32_t EstimatedSizeKiB(const SetupConfig& c) {
  uint64_t bytes = 0;
  const int count = EntriesInUse(c.FileCount());
  for (int i = 0; i < count; ++i) bytes += static_cast<uint64_t>(std::max<int32_t>(c.File(i).size, 0));
  return static_cast<int32_t>(std::min<uint64_t>((bytes + 1023) / 1024, INT32_MAX));
}

RegistryKey UninstallEntry(const SetupConfig& c, const std::string& folder) {
  const std::string command = UninstallCommand(folder);
  const std::string author = c.Text(field::kAuthorName);
  RegistryKey key{RegistryRoot::kLocalMachine, UninstallKeyPath(c),
                  {
                      Text("DisplayName", c.ProductName()),
                      Text("UninstallString", command),
                      // What deployment tools read to remove the product silently.
                      Text("QuietUninstallString", command + " /S"),
                      Text("DisplayVersion", c.Text(field::kVersionText)),
                      Text("Publisher", author.empty() ? c.Text(field::kVendorName) : author),
                      Text("InstallLocation", folder),
                      Text("DisplayIcon", DisplayIconPath(c, folder) + ",0"),
                      Number("EstimatedSize", EstimatedSizeKiB(c)),
                      Number("NoModify", 1),
                      Number("NoRepair", 1),
                  }};
  if (const std::string site = c.Text(field::kWebSite); !site.empty()) key.values.push_back(Text("URLInfoAbout", site));
  return key;
}

// Kind 0 boolean, 1 string, 2 integer; any other writes no value.
RegistryKey ExtraValue(const SetupRegValueEntry& e) {
  RegistryKey key{e.useCurrentUser ? RegistryRoot::kCurrentUser : RegistryRoot::kLocalMachine, e.keyPath, {}};
  switch (e.kind) {
    case 0: key.values.push_back(Number(e.valueName, e.boolValue != 0 ? 1 : 0)); break;
    case 1: key.values.push_back(Text(e.valueName, e.stringValue)); break;
    case 2: key.values.push_back(Number(e.valueName, e.intValue)); break;
    default: break;
  }
  return key;
}

std::vector<Shortcut> Shortcuts(const SetupConfig& c, const std::string& folder) {
  std::vector<Shortcut> shortcuts;
  const int files = EntriesInUse(c.FileCount());
  const int count = EntriesInUse(c.ShortcutCount());
  for (int i = 0; i < count; ++i) {
    const SetupShortcutEntry s = c.Shortcut(i);
    if (s.fileIndex < 0 || s.fileIndex >= files) continue;  // only in a damaged record
    // Place 0: the desktop; 1: the group; any other: both.
    shortcuts.push_back({s.caption, folder + c.File(s.fileIndex).relPath, s.arguments, s.place != 0, s.place != 1});
  }
  shortcuts.push_back({UninstallShortcutCaption(c.ProductName()), folder + kUninstallerRelPath, "", true, false});
  return shortcuts;
}

}  // namespace

bool StaysInFolder(std::string_view relPath) {
  if (relPath.empty()) return true;
  if (relPath[0] != '\\') return false;
  for (const std::string_view part : Components(relPath)) {
    if (!part.empty() && part != "." && part.find_first_not_of(". ") == std::string_view::npos) return false;
  }
  return true;
}

bool IsKeyName(std::string_view name) { return !IsBlank(name) && !HoldsAnyOf(name, "\\", false); }

bool IsPlainName(std::string_view name) {
  return name != "." && name != ".." && !HoldsAnyOf(name, "\\/:*?\"<>|", true);
}

std::string UninstallCommand(const std::string& folder) { return "\"" + folder + kUninstallerRelPath + "\""; }

Installation DescribeInstallation(const SetupConfig& c, const std::string& folder, const std::string& recordDigest) {
  Installation in;
  in.folder = folder;
  in.files = Files(c, folder);
  in.folders = Folders(c, folder);
  in.recordFile = folder + "\\" + kInstalledRecordName;

  in.vendorKey = {RegistryRoot::kLocalMachine, VendorKeyPath(c),
                  {Text(vendor_value::kSite, c.Text(field::kWebSite)), Text(vendor_value::kAuthor, c.Text(field::kAuthorName))}};
  in.productKey = {RegistryRoot::kLocalMachine, ProductKeyPath(c),
                   {Number(product_value::kInstalled, 1), Text(product_value::kVersion, c.Text(field::kVersionText)),
                    Text(product_value::kFolder, folder), Text(product_value::kDate, c.Text(field::kInstallDate))}};
  if (!recordDigest.empty()) in.productKey.values.push_back(Text(product_value::kRecordDigest, recordDigest));
  in.uninstallEntry = UninstallEntry(c, folder);
  const int values = EntriesInUse(c.RegValueCount());
  for (int i = 0; i < values; ++i) in.extraValues.push_back(ExtraValue(c.RegValue(i)));

  in.group = c.ProductName();
  in.shortcuts = Shortcuts(c, folder);
  return in;
}

}  // namespace setup
