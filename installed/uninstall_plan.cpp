#include "installed/uninstall_plan.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <set>
#include <tuple>

#include "base/strings.h"
#include "package/product_record.h"
#include "package/record_check.h"
#include "shell/path_text.h"

namespace setup {
namespace {

using Kind = RemovalStep::Kind;

// Levels of a path: its backslashes (every byte counts, as the folder chain
// splits at each).
size_t Depth(std::string_view path) { return static_cast<size_t>(std::count(path.begin(), path.end(), '\\')); }

// Each key of `created` that `keep` tells to remove, deepest first, when empty.
template <typename Keep>
void PlanCreatedKeys(const CreatedItems& created, Keep&& keep, std::vector<RemovalStep>& steps) {
  std::vector<KeyName> keys;
  for (const KeyName& key : created.keys) {
    if (!keep(key)) keys.push_back(key);
  }
  std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) {
    return Depth(KeyForComparison(a.path)) > Depth(KeyForComparison(b.path));
  });
  for (const KeyName& key : keys) steps.push_back({Kind::kKeyIfEmpty, key.path, key.root});
}

std::vector<std::string> DeepestFirst(std::vector<std::string> folders) {
  std::stable_sort(folders.begin(), folders.end(), [](const auto& a, const auto& b) { return Depth(a) > Depth(b); });
  return folders;
}

RemovalStep File(std::string path, const std::string& within) {
  return {Kind::kFile, std::move(path), RegistryRoot::kLocalMachine, {}, within};
}
RemovalStep Folder(std::string path, const std::string& within) {
  return {Kind::kFolderIfEmpty, std::move(path), RegistryRoot::kLocalMachine, {}, within};
}

// The shortcut files of an installation, in the description's order, each
// one's desktop file before its group file, and the group folder (empty when
// no group is looked for). A caption that is not one plain file name
// (IsPlainName), or a group that is no group name (IsGroupName), is left
// alone: the engine made none.
struct ShortcutFiles {
  std::vector<RemovalStep> files;
  std::string group;
};

ShortcutFiles ShortcutFilesOf(const Installation& in, const InstalledFolders& folders) {
  ShortcutFiles out;
  const bool desktop = !folders.desktop.empty();
  const bool group = !folders.programs.empty() && IsGroupName(in.group);
  const std::string groupFolder = folders.programs + "\\" + in.group;
  for (const Shortcut& s : in.shortcuts) {
    if (!IsPlainName(s.caption)) continue;
    if (desktop && s.onDesktop) out.files.push_back(File(ShortcutFile(folders.desktop, s.caption), folders.desktop));
    if (group && s.inGroup) out.files.push_back(File(ShortcutFile(groupFolder, s.caption), folders.programs));
  }
  if (group) out.group = groupFolder;
  return out;
}

void PlanShortcuts(const Installation& in, const InstalledFolders& folders, UninstallPlan& plan) {
  ShortcutFiles shortcuts = ShortcutFilesOf(in, folders);
  plan.steps.insert(plan.steps.end(), shortcuts.files.begin(), shortcuts.files.end());
  if (shortcuts.group.empty()) return;
  plan.steps.push_back(Folder(shortcuts.group, folders.programs));
  plan.groupFolder = shortcuts.group;
}

std::vector<MadeFolder> DeepestFirst(std::vector<MadeFolder> folders) {
  std::stable_sort(folders.begin(), folders.end(), [](const auto& a, const auto& b) { return a.depth > b.depth; });
  return folders;
}

void PlanFiles(const Installation& in, UninstallPlan& plan) {
  for (const PackedFile& file : in.files) {
    if (file.fate == FileFate::kWritten) plan.steps.push_back(File(file.target, in.folder));
    if (file.fate == FileFate::kOutside) plan.outside.push_back(file.target);
  }
  plan.steps.push_back(File(in.recordFile, in.folder));
  for (const MadeFolder& f : DeepestFirst(in.folders)) plan.steps.push_back(Folder(f.path, in.folder));
}

void PlanRegistry(const Installation& in, std::vector<RemovalStep>& steps) {
  const std::string& uninstallKey = in.uninstallEntry.path;
  const std::string& productKey = in.productKey.path;
  steps.push_back({Kind::kKeyTree, uninstallKey});
  steps.push_back({Kind::kKeyTree, productKey});
  // Each value once; looked up apart from the steps, which may be many
  // files' (a product of any size).
  std::set<std::tuple<RegistryRoot, std::string, std::string>> planned;
  for (const RegistryKey& key : in.extraValues) {
    if (key.values.empty()) continue;  // the key alone: no value was written
    // Gone already with a key removed above.
    if (key.root == RegistryRoot::kLocalMachine &&
        (KeyAtOrBelow(key.path, productKey) || KeyAtOrBelow(key.path, uninstallKey))) {
      continue;
    }
    if (planned.emplace(key.root, key.path, key.values.front().name).second) {
      steps.push_back({Kind::kValue, key.path, key.root, key.values.front().name});
    }
  }
  steps.push_back({Kind::kVendorKey, in.vendorKey.path});
}

// ---- the cleanup before an upgrade -------------------------------------------

// Paths compare as the file system compares them: Latin letters in any
// case. A trailing backslash is not cut (in GBK it may be a character's
// second byte): a folder typed with one counts as another, and the earlier
// installation then goes whole, which leaves the machine the same.
bool SameFolder(std::string_view a, std::string_view b) { return AsciiLower(a) == AsciiLower(b); }

// A value as the registry tells one from another: root, key, name.
using ValueId = std::tuple<RegistryRoot, std::string, std::string>;
ValueId IdOf(const RegistryKey& key, const RegistryValue& value) {
  return {key.root, KeyForComparison(key.path), AsciiLower(value.name)};
}

std::set<ValueId> ValuesWritten(const Installation& in) {
  std::set<ValueId> ids;
  for (const RegistryKey* key : {&in.vendorKey, &in.productKey, &in.uninstallEntry}) {
    for (const RegistryValue& value : key->values) ids.insert(IdOf(*key, value));
  }
  for (const RegistryKey& key : in.extraValues) {
    for (const RegistryValue& value : key.values) ids.insert(IdOf(key, value));
  }
  return ids;
}

void CleanShortcuts(const Installation& was, const Installation& now, const InstalledFolders& folders,
                    UninstallPlan& plan) {
  const ShortcutFiles before = ShortcutFilesOf(was, folders), after = ShortcutFilesOf(now, folders);
  std::set<std::string> kept;
  for (const RemovalStep& s : after.files) kept.insert(AsciiLower(s.path));
  for (const RemovalStep& s : before.files) {
    if (!kept.count(AsciiLower(s.path))) plan.steps.push_back(s);
  }
  if (!before.group.empty() && !SameFolder(before.group, after.group)) {
    plan.steps.push_back(Folder(before.group, folders.programs));
  }
}

void CleanFiles(const Installation& was, const Installation& now, UninstallPlan& plan) {
  std::set<std::string> kept;
  for (const PackedFile& file : now.files) {
    if (file.fate == FileFate::kWritten) kept.insert(AsciiLower(file.target));
  }
  for (const PackedFile& file : was.files) {
    if (file.fate == FileFate::kWritten && !kept.count(AsciiLower(file.target))) {
      plan.steps.push_back(File(file.target, was.folder));
    }
  }
  std::set<std::string> made;
  for (const MadeFolder& f : now.folders) made.insert(AsciiLower(f.path));
  for (const MadeFolder& f : DeepestFirst(was.folders)) {
    if (!made.count(AsciiLower(f.path))) plan.steps.push_back(Folder(f.path, was.folder));
  }
}

void CleanRegistry(const Installation& was, const Installation& now, std::vector<RemovalStep>& steps) {
  // A key of its own that `next` names no more goes whole, with what lies below it.
  std::vector<std::string> gone;
  for (const RegistryKey* key : {&was.uninstallEntry, &was.productKey}) {
    if (KeyForComparison(key->path) == KeyForComparison(now.uninstallEntry.path) ||
        KeyForComparison(key->path) == KeyForComparison(now.productKey.path)) {
      continue;
    }
    steps.push_back({Kind::kKeyTree, key->path});
    gone.push_back(key->path);
  }
  const auto inGone = [&](const RegistryKey& key) {
    return key.root == RegistryRoot::kLocalMachine &&
           std::any_of(gone.begin(), gone.end(), [&](const std::string& g) { return KeyAtOrBelow(key.path, g); });
  };
  // Each value once. The vendor key's values are shared by the vendor's
  // products: that key goes only whole, below.
  const std::set<ValueId> written = ValuesWritten(now);
  std::set<ValueId> planned;
  const auto drop = [&](const RegistryKey& key) {
    if (inGone(key)) return;
    for (const RegistryValue& value : key.values) {
      const ValueId id = IdOf(key, value);
      if (!written.count(id) && planned.insert(id).second) steps.push_back({Kind::kValue, key.path, key.root, value.name});
    }
  };
  drop(was.uninstallEntry);
  drop(was.productKey);
  for (const RegistryKey& key : was.extraValues) drop(key);
  if (KeyForComparison(was.vendorKey.path) != KeyForComparison(now.vendorKey.path)) {
    steps.push_back({Kind::kVendorKey, was.vendorKey.path});
  }
}

}  // namespace

RecordReading ReadInstalledRecord(std::span<const uint8_t> framed, ProductRecord& record) {
  ProductRecord read;
  try {
    read = ReadProductRecord(framed);
  } catch (const std::exception&) {
    return RecordReading::kDamaged;
  }
  // The payload is not here: its size is unknown, and only what cannot lie
  // in any payload is a file entry's fault.
  if (!FindRecordProblems(read, std::numeric_limits<uint64_t>::max()).empty()) return RecordReading::kDamaged;
  record = std::move(read);
  return RecordReading::kSound;
}

CreatedItems MergeCreated(const CreatedItems& earlier, const CreatedItems& now) {
  CreatedItems merged = earlier;
  for (const KeyName& key : now.keys) {
    const bool known = std::any_of(merged.keys.begin(), merged.keys.end(), [&](const KeyName& k) {
      return k.root == key.root && KeyForComparison(k.path) == KeyForComparison(key.path);
    });
    if (!known) merged.keys.push_back(key);
  }
  for (const std::string& folder : now.folders) {
    const bool known = std::any_of(merged.folders.begin(), merged.folders.end(),
                                   [&](const std::string& f) { return SameFolder(f, folder); });
    if (!known) merged.folders.push_back(folder);
  }
  return merged;
}

UninstallPlan PlanUninstall(const ProductRecord& record, const InstalledFolders& folders,
                            const CreatedItems& created) {
  const Installation in = DescribeInstallation(record, folders.installFolder);
  UninstallPlan plan;
  plan.installFolder = folders.installFolder;
  PlanShortcuts(in, folders, plan);
  PlanFiles(in, plan);
  PlanRegistry(in, plan.steps);
  PlanCreatedKeys(created, [](const KeyName&) { return false; }, plan.steps);
  plan.foldersAbove = DeepestFirst(created.folders);
  return plan;
}

UninstallPlan PlanUpgradeCleanup(const ProductRecord& earlier, const InstalledFolders& earlierFolders,
                                 const CreatedItems& created, const ProductRecord& next,
                                 const std::string& nextFolder) {
  const Installation now = DescribeInstallation(next, nextFolder);
  const bool sameFolder = SameFolder(earlierFolders.installFolder, nextFolder);
  UninstallPlan plan;
  if (!sameFolder) {
    plan = PlanUninstall(earlier, earlierFolders);
    const std::string& folder = earlierFolders.installFolder;
    plan.steps.push_back(Folder(folder, FolderOfPath(folder)));
  } else {
    // Both described in the earlier folder's spelling, so that paths
    // compare byte for byte but for the letters' case.
    const Installation was = DescribeInstallation(earlier, earlierFolders.installFolder);
    const Installation again = DescribeInstallation(next, earlierFolders.installFolder);
    CleanShortcuts(was, again, earlierFolders, plan);
    CleanFiles(was, again, plan);
    CleanRegistry(was, again, plan.steps);
  }
  // What of the created folders the new folder does not lie in, and of the
  // created keys the new installation does not open.
  const std::string lowerNext = AsciiLower(nextFolder);
  for (const std::string& folder : DeepestFirst(created.folders)) {
    const std::string lower = AsciiLower(folder);
    const bool holdsNext = lowerNext.starts_with(lower) && (lowerNext.size() == lower.size() || lowerNext[lower.size()] == '\\');
    if (!holdsNext) plan.steps.push_back(Folder(folder, FolderOfPath(folder)));
  }
  const std::vector<KeyName> opened = KeysWritten(now);
  PlanCreatedKeys(
      created,
      [&](const KeyName& key) {
        return std::any_of(opened.begin(), opened.end(), [&](const KeyName& k) {
          return k.root == key.root && KeyForComparison(k.path) == KeyForComparison(key.path);
        });
      },
      plan.steps);
  plan.keepReadOnlyFiles = true;
  return plan;
}

}  // namespace setup
