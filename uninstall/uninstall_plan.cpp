#include "uninstall/uninstall_plan.h"

#include <algorithm>
#include <exception>
#include <limits>

#include "base/bytes.h"
#include "base/strings.h"
#include "package/framing.h"
#include "package/installed_files.h"
#include "package/product_keys.h"
#include "package/record_check.h"

namespace setup {
namespace {

using Kind = RemovalStep::Kind;

// A GBK lead byte: the first of a double-byte character, whose second byte
// may be any of 0x40 to 0xFE, a backslash among them.
bool IsLeadByte(char c) { return static_cast<unsigned char>(c) >= 0x81 && static_cast<unsigned char>(c) <= 0xFE; }

// Whether `name` is one file name of its own: no path separator, drive
// colon, wildcard or other character a file name cannot hold, and not "."
// or "..". Read by characters, so that the second byte of a double-byte
// character is not taken for a separator.
bool IsPlainName(std::string_view name) {
  if (name == "." || name == "..") return false;
  for (size_t i = 0; i < name.size(); ++i) {
    if (IsLeadByte(name[i])) {
      ++i;
      continue;
    }
    const auto c = static_cast<unsigned char>(name[i]);
    if (c < 0x20 || std::string_view("\\/:*?\"<>|").find(static_cast<char>(c)) != std::string_view::npos) return false;
  }
  return true;
}

// The components of a path below a folder, split at every backslash byte as
// the installation's folder chain split it ("\a\b.txt" -> "", "a", "b.txt").
std::vector<std::string_view> Components(std::string_view relPath) {
  std::vector<std::string_view> parts;
  for (size_t start = 0;;) {
    const size_t end = relPath.find('\\', start);
    parts.push_back(relPath.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

// Whether install folder + `relPath` surely lies in the install folder: it
// begins with a backslash and no component is made of dots and blanks alone
// but "." (Windows drops trailing dots and blanks, so "..." or ". ." may
// climb as ".." does).
bool StaysInFolder(std::string_view relPath) {
  if (relPath.empty() || relPath[0] != '\\') return false;
  for (const std::string_view part : Components(relPath)) {
    if (!part.empty() && part != "." && part.find_first_not_of(". ") == std::string_view::npos) return false;
  }
  return true;
}

// Whether `name` names one registry key of its own: not blank, and no
// backslash (read by characters, as above), which would reach another key.
bool IsKeyName(std::string_view name) {
  if (IsBlank(name)) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    if (IsLeadByte(name[i])) {
      ++i;
    } else if (name[i] == '\\') {
      return false;
    }
  }
  return true;
}

// Registry key paths compare without their leading backslashes and without
// regard to the case of Latin letters, as the registry compares them.
std::string KeyForComparison(std::string_view path) {
  while (!path.empty() && path.front() == '\\') path.remove_prefix(1);
  return AsciiLower(path);
}

bool KeyAtOrBelow(std::string_view key, std::string_view base) {
  const std::string k = KeyForComparison(key), b = KeyForComparison(base);
  return k == b || (k.size() > b.size() && k.compare(0, b.size(), b) == 0 && k[b.size()] == '\\');
}

RemovalStep File(std::string path) { return {Kind::kFile, std::move(path)}; }

void PlanShortcuts(const SetupConfig& c, const InstalledFolders& folders, UninstallPlan& plan) {
  std::vector<RemovalStep>& steps = plan.steps;
  const std::string product = c.ProductName();
  const bool desktop = !folders.desktop.empty();
  const bool group = !folders.programs.empty() && IsPlainName(product);
  const std::string groupFolder = folders.programs + "\\" + product;
  const int count = EntriesInUse(c.ShortcutCount());
  for (int i = 0; i < count; ++i) {
    const SetupShortcutEntry s = c.Shortcut(i);
    if (!IsPlainName(s.caption)) continue;
    if (desktop && s.place != 1) steps.push_back(File(folders.desktop + "\\" + s.caption + ".lnk"));
    if (group && s.place != 0) steps.push_back(File(groupFolder + "\\" + s.caption + ".lnk"));
  }
  if (!group) return;
  steps.push_back(File(groupFolder + "\\" + UninstallShortcutCaption(product) + ".lnk"));
  steps.push_back({Kind::kFolderIfEmpty, groupFolder});
  plan.groupFolder = groupFolder;
}

void PlanFiles(const SetupConfig& c, const std::string& folder, UninstallPlan& plan) {
  // The folders the RelPaths made, each once (letter case aside), with the
  // number of levels it lies below the install folder.
  std::vector<std::pair<size_t, std::string>> made;
  const int count = EntriesInUse(c.FileCount());
  for (int i = 0; i < count; ++i) {
    const std::string relPath = c.File(i).relPath;
    const std::string target = folder + relPath;
    if (IsPatternEntry(target)) continue;  // never written
    if (!StaysInFolder(relPath)) {
      plan.outside.push_back(target);
      continue;
    }
    plan.steps.push_back(File(target));
    const std::vector<std::string_view> parts = Components(relPath);
    std::string sub;
    for (size_t level = 1; level + 1 < parts.size(); ++level) {
      sub += "\\" + std::string(parts[level]);
      if (parts[level].empty()) continue;
      const bool known = std::any_of(made.begin(), made.end(),
                                     [&](const auto& m) { return AsciiLower(m.second) == AsciiLower(sub); });
      if (!known) made.emplace_back(level, sub);
    }
  }
  plan.steps.push_back(File(folder + "\\" + kInstalledRecordName));
  std::stable_sort(made.begin(), made.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  for (const auto& m : made) plan.steps.push_back({Kind::kFolderIfEmpty, folder + m.second});
}

void PlanRegistry(const SetupConfig& c, std::vector<RemovalStep>& steps) {
  const std::string uninstallKey = UninstallKeyPath(c);
  const std::string productKey = ProductKeyPath(c);
  steps.push_back({Kind::kKeyTree, uninstallKey});
  steps.push_back({Kind::kKeyTree, productKey});
  const int count = EntriesInUse(c.RegValueCount());
  for (int i = 0; i < count; ++i) {
    const SetupRegValueEntry e = c.RegValue(i);
    if (e.kind > 2) continue;  // no value was written
    const RegistryRoot root = e.useCurrentUser ? RegistryRoot::kCurrentUser : RegistryRoot::kLocalMachine;
    // Gone already with a key removed above.
    if (root == RegistryRoot::kLocalMachine && (KeyAtOrBelow(e.keyPath, productKey) || KeyAtOrBelow(e.keyPath, uninstallKey))) {
      continue;
    }
    const RemovalStep step{Kind::kValue, e.keyPath, root, e.valueName};
    if (std::find(steps.begin(), steps.end(), step) == steps.end()) steps.push_back(step);
  }
  steps.push_back({Kind::kVendorKey, VendorKeyPath(c)});
}

}  // namespace

RecordReading ReadInstalledRecord(std::span<const uint8_t> framed, SetupConfig& config) {
  try {
    // Only the record's own bytes are inflated, whatever size is declared.
    std::vector<uint8_t> bounded(framed.begin(), framed.end());
    if (bounded.size() >= 4 && ReadUInt32LE(bounded, 0) > kConfigSize) WriteInt32LE(bounded, 0, kConfigSize);
    const ByteBuffer record = InflateFramed(bounded);
    config = SetupConfig();
    std::copy_n(record.data(), std::min(record.size(), kConfigSize), config.bytes().begin());
  } catch (const std::exception&) {
    return RecordReading::kDamaged;
  }
  // The payload is not here: its size is unknown, and only what cannot lie
  // in any payload is a file entry's fault.
  if (!FindRecordProblems(config, std::numeric_limits<uint64_t>::max()).empty()) return RecordReading::kDamaged;
  for (const ShortStringField f : {field::kVendorName, field::kFolderName, field::kProductName}) {
    if (!IsKeyName(config.Text(f))) return RecordReading::kDamaged;
  }
  return RecordReading::kSound;
}

UninstallPlan PlanUninstall(const SetupConfig& record, const InstalledFolders& folders) {
  UninstallPlan plan;
  plan.installFolder = folders.installFolder;
  PlanShortcuts(record, folders, plan);
  PlanFiles(record, folders.installFolder, plan);
  PlanRegistry(record, plan.steps);
  return plan;
}

}  // namespace setup
