/*
 * Turns a product's record into the ordered list of removal steps, and checks whether the bytes of
 * a record hold together as one. PlanUninstall describes the installation once. Three planners
 * then append to the same plan in turn: first the shortcuts and their group folder; then the
 * written files, the record file and the made folders, deepest first; then the key trees, the
 * extra values and, last, the vendor key. The order of these appends is the order of removal. Each
 * file and folder step carries the folder it is reached through.
 */
#include "uninstall/uninstall_plan.h"

#include <algorithm>
#include <exception>
#include <limits>

#include "base/strings.h"
#include "package/product_record.h"
#include "package/record_check.h"

namespace setup {
namespace {

using Kind = RemovalStep::Kind;

// Registry key paths compare without their leading backslashes and without
// regard to the case of Latin letters, as the registry compares them.
std::string KeyForComparison(std::string_view path) {
  while (!path.empty() && path.front() == '\\') path.remove_prefix(1);
  // Example: "\\Software\Vendor" and "software\vendor" both give "software\vendor".
  return AsciiLower(path);
}

bool KeyAtOrBelow(std::string_view key, std::string_view base) {
  const std::string k = KeyForComparison(key), b = KeyForComparison(base);
  // The backslash test keeps out a sibling whose name only starts with the base. With base
  // "software\app", "software\app\sub" is below it, but "software\apps" is not.
  return k == b || (k.size() > b.size() && k.compare(0, b.size(), b) == 0 && k[b.size()] == '\\');
}

RemovalStep File(std::string path, const std::string& within) {
  return {Kind::kFile, std::move(path), RegistryRoot::kLocalMachine, {}, within};
}
RemovalStep Folder(std::string path, const std::string& within) {
  return {Kind::kFolderIfEmpty, std::move(path), RegistryRoot::kLocalMachine, {}, within};
}

void PlanShortcuts(const Installation& in, const InstalledFolders& folders, UninstallPlan& plan) {
  const bool desktop = !folders.desktop.empty();
  // A group is looked for only when the Programs folder is known and the group name passes
  // IsPlainName. Otherwise no group path is built into a step.
  const bool group = !folders.programs.empty() && IsPlainName(in.group);
  const std::string groupFolder = folders.programs + "\\" + in.group;
  for (const Shortcut& s : in.shortcuts) {
    if (!IsPlainName(s.caption)) continue;
    if (desktop && s.onDesktop) plan.steps.push_back(File(ShortcutFile(folders.desktop, s.caption), folders.desktop));
    // The group file's `within` is the Programs folder itself, not the group, so the group folder
    // lies between the two and falls under the same rule.
    if (group && s.inGroup) plan.steps.push_back(File(ShortcutFile(groupFolder, s.caption), folders.programs));
  }
  // Without a group, groupFolder stays empty and no folder step is added. With one, the folder
  // step follows every shortcut file, so the folder can be empty by its turn.
  if (!group) return;
  plan.steps.push_back(Folder(groupFolder, folders.programs));
  plan.groupFolder = groupFolder;
}

void PlanFiles(const Installation& in, UninstallPlan& plan) {
  for (const PackedFile& file : in.files) {
    // Only these two fates are acted on. A file with any other fate gets no step and is not named.
    if (file.fate == FileFate::kWritten) plan.steps.push_back(File(file.target, in.folder));
    if (file.fate == FileFate::kOutside) plan.outside.push_back(file.target);
  }
  plan.steps.push_back(File(in.recordFile, in.folder));
  std::vector<MadeFolder> folders = in.folders;
  // The folders are sorted deepest first, so a child folder is tried before its parent.
  // stable_sort keeps the record's order among equal depths. Example: depths 1, 2, 1 come out 2,
  // 1, 1.
  std::stable_sort(folders.begin(), folders.end(), [](const auto& a, const auto& b) { return a.depth > b.depth; });
  for (const MadeFolder& f : folders) plan.steps.push_back(Folder(f.path, in.folder));
}

void PlanRegistry(const Installation& in, std::vector<RemovalStep>& steps) {
  const std::string& uninstallKey = in.uninstallEntry.path;
  const std::string& productKey = in.productKey.path;
  steps.push_back({Kind::kKeyTree, uninstallKey});
  steps.push_back({Kind::kKeyTree, productKey});
  for (const RegistryKey& key : in.extraValues) {
    if (key.values.empty()) continue;  // the key alone: no value was written
    // Gone already with a key removed above.
    if (key.root == RegistryRoot::kLocalMachine &&
        (KeyAtOrBelow(key.path, productKey) || KeyAtOrBelow(key.path, uninstallKey))) {
      continue;
    }
    // Only the first value's name is planned for each key.
    const RemovalStep step{Kind::kValue, key.path, key.root, key.values.front().name};
    // Duplicates are dropped by exact equality. Two paths that differ only in letter case or a
    // leading backslash each get a step.
    if (std::find(steps.begin(), steps.end(), step) == steps.end()) steps.push_back(step);
  }
  // The vendor key is pushed last, so it is judged only after every other step of this product.
  steps.push_back({Kind::kVendorKey, in.vendorKey.path});
}

}  // namespace

RecordReading ReadInstalledRecord(std::span<const uint8_t> framed, SetupConfig& config, Brand* brand) {
  try {
    ProductRecord product = ReadProductRecord(framed);
    // `config` is assigned before the check below. When only the check fails, `config` already
    // holds the record. Only a throw from ReadProductRecord leaves it unchanged.
    config = product.record.config;
    if (brand) *brand = std::move(product.brand);
  } catch (const std::exception&) {
    return RecordReading::kDamaged;
  }
  // The payload is not here: its size is unknown, and only what cannot lie
  // in any payload is a file entry's fault.
  if (!FindRecordProblems(config, std::numeric_limits<uint64_t>::max()).empty()) return RecordReading::kDamaged;
  return RecordReading::kSound;
}

UninstallPlan PlanUninstall(const SetupConfig& record, const InstalledFolders& folders) {
  const Installation in = DescribeInstallation(record, folders.installFolder);
  UninstallPlan plan;
  plan.installFolder = folders.installFolder;
  PlanShortcuts(in, folders, plan);
  PlanFiles(in, plan);
  PlanRegistry(in, plan.steps);
  return plan;
}

}  // namespace setup
