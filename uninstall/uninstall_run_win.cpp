#include "uninstall/uninstall_run_win.h"

#include <windows.h>

#include "base/strings.h"
#include "shell/process_kill_win.h"
#include "package/installation.h"
#include "package/product_keys.h"
#include "package/sha256.h"
#include "shell/shortcuts_win.h"
#include "uninstall/installed_product_win.h"
#include "uninstall/self_removal_win.h"
#include "uninstall/uninstall_plan.h"
#include "win/files.h"
#include "win/registry.h"
#include "win/text.h"

namespace setup {
ProductLookup FindInstalledProduct(const std::wstring& ownFile) {
  const std::wstring folder = ownFile.substr(0, ownFile.find_last_of(L'\\'));
  const std::wstring recordFile = folder + L"\\" + win::WideFromUtf8(kInstalledRecordName);
  if (!win::FileExists(recordFile)) return {nullptr, kMissingRecordMessage};

  auto product = std::make_unique<InstalledProduct>();
  bool lossless = true;
  product->installFolder = win::GbkFromWide(folder, &lossless);
  product->ownFile = ownFile;
  try {
    const win::UniqueFile file(CreateFileW(recordFile.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                           FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file || !lossless) return {nullptr, kDamagedRecordMessage};
    const std::vector<uint8_t> bytes = win::ReadWholeFile(file.get(), recordFile);
    if (ReadInstalledRecord(bytes, product->record) != RecordReading::kSound) {
      return {nullptr, kDamagedRecordMessage};
    }
    product->recordDigest = HexText(Sha256Of(bytes));
  } catch (const std::exception&) {
    return {nullptr, kDamagedRecordMessage};  // it cannot be read
  }
  return {std::move(product), nullptr};
}

bool RecordIsBound(const InstalledProduct& product) {
  return RecordDigestIsBound(ProductKeyPath(product.record.config), product.recordDigest);
}

RemovalResult RemoveProduct(const InstalledProduct& product, RemovalView& view) {
  EndProcessesAndWait(win::WideFromGbk(product.installFolder), {kProductProcessName, kUpdaterProcessName},
                      kProcessExitTimeoutMs);
  const UninstallPlan plan = PlanUninstall(product.record, ShellFoldersWith(product.installFolder),
                                           ReadCreatedItems(ProductKeyPath(product.record.config)));
  return CarryOut(plan, product.ownFile, view);
}

RemovalResult UninstallProduct(const InstalledProduct& product, RemovalView& view) {
  RemovalResult result = RemoveProduct(product, view);
  StartSelfRemoval(product.ownFile, result.folderGoesAtRestart, result.stays, result.foldersAbove);
  return result;
}

}  // namespace setup
