#include "install/earlier_installation_win.h"

#include <windows.h>

#include "base/strings.h"
#include "install/install_view.h"
#include "uninstall/installed_product_win.h"
#include "shell/process_kill_win.h"
#include "package/installation.h"
#include "package/product_keys.h"
#include "package/sha256.h"
#include "shell/shortcuts_win.h"
#include "uninstall/removal_win.h"
#include "win/files.h"
#include "win/handles.h"
#include "win/registry.h"
#include "win/text.h"

namespace setup {
namespace {

// The removal as the engine's view hears of it.
class CleanupView final : public RemovalView {
 public:
  explicit CleanupView(InstallView& view) : view_(view) {}
  void ShowItem(const std::string&) override {}
  void SetProgress(int) override {}
  void Removed(const std::string& text) override { view_.EarlierRemoved(text); }

 private:
  InstallView& view_;
};

}  // namespace

EarlierInstallation FindEarlierInstallation(const std::string& folder, const std::string& productKeyPath) {
  EarlierInstallation earlier;
  if (folder.empty()) return earlier;
  earlier.folder = folder;
  const std::wstring recordFile = win::WideFromGbk(folder + "\\" + kInstalledRecordName);
  if (!win::FileExists(recordFile)) {
    earlier.state = EarlierRecord::kMissing;
    return earlier;
  }
  earlier.state = EarlierRecord::kDamaged;
  try {
    const win::UniqueFile file(CreateFileW(recordFile.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                           FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return earlier;
    // One read: the bytes judged are the bytes whose digest is checked.
    const std::vector<uint8_t> bytes = win::ReadWholeFile(file.get(), recordFile);
    auto record = std::make_unique<ProductRecord>();
    if (ReadInstalledRecord(bytes, *record) != RecordReading::kSound) return earlier;
    if (!RecordDigestIsBound(productKeyPath, HexText(Sha256Of(bytes)))) {
      earlier.state = EarlierRecord::kUnbound;
      return earlier;
    }
    earlier.record = std::move(record);
    earlier.state = EarlierRecord::kBound;
  } catch (const std::exception&) {
    // It cannot be read: damaged.
  }
  return earlier;
}

std::string EarlierRecordProblem(EarlierRecord state) {
  switch (state) {
    case EarlierRecord::kMissing: return "its record G_ls.cx is missing";
    case EarlierRecord::kDamaged: return "its record G_ls.cx is damaged or cannot be read";
    case EarlierRecord::kUnbound: return "its record G_ls.cx is not the one the installation wrote (its SHA-256 differs from the product key's)";
    default: return {};
  }
}

namespace {

HKEY Root(RegistryRoot root) { return root == RegistryRoot::kCurrentUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE; }

bool KeyIsThere(const KeyName& key) {
  win::Registry registry(Root(key.root), KEY_QUERY_VALUE);
  return registry.OpenKey(key.path, false) != ERROR_FILE_NOT_FOUND;
}

}  // namespace

std::vector<KeyName> MissingKeys(const Installation& in) {
  std::vector<KeyName> missing;
  for (const KeyName& key : KeysWritten(in)) {
    if (!KeyIsThere(key)) missing.push_back(key);
  }
  return missing;
}

void WriteCreatedItems(const std::string& productKeyPath, const CreatedItems& items, InstallView& view) {
  std::vector<std::string> keys, folders;
  for (const KeyName& key : items.keys) {
    if (KeyIsThere(key)) keys.push_back(CreatedKeyText(key));
  }
  for (const std::string& folder : items.folders) {
    if (win::IsFolder(win::WideFromGbk(folder))) folders.push_back(folder);
  }
  win::Registry registry(HKEY_LOCAL_MACHINE, KEY_SET_VALUE);
  registry.OpenKeyOrThrow(productKeyPath, false);
  for (const auto& [name, list] : {std::pair{product_value::kCreatedKeys, &keys}, {product_value::kCreatedFolders, &folders}}) {
    if (list->empty()) {
      (void)registry.DeleteValue(name);  // an earlier list that is all gone
      continue;
    }
    registry.WriteStrings(name, *list);
    std::string data;
    for (const std::string& entry : *list) data += (data.empty() ? "" : "; ") + entry;
    view.ValueWritten("HKLM" + productKeyPath, name, data);
  }
}

void RemoveEarlierVersion(const ProductRecord& earlier, const std::string& earlierFolder, const CreatedItems& created,
                          const ProductRecord& next, const std::string& nextFolder, InstallView& view) {
  EndProcessesAndWait(win::WideFromGbk(earlierFolder), {kProductProcessName, kUpdaterProcessName},
                      kProcessExitTimeoutMs);
  const UninstallPlan plan = PlanUpgradeCleanup(earlier, ShellFoldersWith(earlierFolder), created, next, nextFolder);
  CleanupView removal(view);
  std::wstring self;  // the installer, in case it lies among what is removed
  try {
    self = win::ModulePath();
  } catch (const std::exception&) {
    // Unknown: nothing is kept for it.
  }
  const RemovalResult result = CarryOut(plan, self, removal);
  for (const std::string& item : result.stays) view.EarlierStays(item);
}

}  // namespace setup
