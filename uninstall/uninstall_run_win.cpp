#include "uninstall/uninstall_run_win.h"

#include <windows.h>

#include "base/strings.h"
#include "install/process_kill.h"
#include "package/installation.h"
#include "package/product_keys.h"
#include "shell/shortcuts_win.h"
#include "uninstall/self_removal_win.h"
#include "uninstall/uninstall_plan.h"
#include "win/files.h"
#include "win/registry.h"
#include "win/sha256.h"
#include "win/text.h"

namespace setup {
namespace {

// A shell folder as the installation found it; unknown when it cannot be read.
std::string ShellFolderOrNothing(std::string (*read)()) {
  try {
    return read();
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace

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
    if (ReadInstalledRecord(bytes, product->record, &product->brand) != RecordReading::kSound) {
      return {nullptr, kDamagedRecordMessage};
    }
    product->recordDigest = HexText(win::Sha256(bytes));
  } catch (const std::exception&) {
    return {nullptr, kDamagedRecordMessage};  // it cannot be read
  }
  return {std::move(product), nullptr};
}

bool RecordIsBound(const InstalledProduct& product) {
  try {
    win::Registry registry(HKEY_LOCAL_MACHINE, KEY_QUERY_VALUE);
    if (registry.OpenKey(ProductKeyPath(product.record), false) != ERROR_SUCCESS) return false;
    const std::string stored = registry.ReadString(product_value::kRecordDigest);
    return !stored.empty() && AsciiLower(stored) == product.recordDigest;
  } catch (const std::exception&) {
    return false;  // a value of another type binds nothing
  }
}

RemovalResult RemoveProduct(const InstalledProduct& product, RemovalView& view) {
  EndProcessesAndWait(win::WideFromGbk(product.installFolder), {kProductProcessName, kUpdaterProcessName},
                      kProcessExitTimeoutMs);
  const UninstallPlan plan = PlanUninstall(
      product.record,
      {product.installFolder, ShellFolderOrNothing(GetDesktopFolder), ShellFolderOrNothing(GetProgramsFolder)});
  return CarryOut(plan, product.ownFile, view);
}

RemovalResult UninstallProduct(const InstalledProduct& product, RemovalView& view) {
  RemovalResult result = RemoveProduct(product, view);
  StartSelfRemoval(product.ownFile, result.folderGoesAtRestart, result.stays);
  return result;
}

}  // namespace setup
