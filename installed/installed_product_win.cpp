/*
 * Finds and reads the record file an installation left in a folder. Whether the file exists
 * decides kMissing. Otherwise one read of the whole file feeds both the record check and the
 * SHA-256 digest, and any failure to open, convert, read or validate gives kDamaged with no
 * product. The digest is later compared with the registry through RecordDigestIsBound. A
 * shell-folder lookup that throws becomes an empty path.
 */
#include "installed/installed_product_win.h"

#include <windows.h>

#include "base/strings.h"
#include "installed/product_key_win.h"
#include "package/installation.h"
#include "package/sha256.h"
#include "shell/shortcuts_win.h"
#include "win/files.h"
#include "win/handles.h"
#include "win/text.h"

namespace setup {
namespace {

// Any std::exception from the reader gives an empty path, which plans treat as an unknown folder,
// so the other fields of ShellFoldersWith are still filled.
std::string ShellFolderOrNothing(std::string (*read)()) {
  try {
    return read();
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace

FoundProduct ReadInstalledProduct(const std::wstring& folder) {
  const std::wstring recordFile = folder + L"\\" + win::WideFromUtf8(kInstalledRecordName);
  if (!win::FileExists(recordFile)) return {InstalledRecord::kMissing, nullptr};

  auto product = std::make_unique<InstalledProduct>();
  bool lossless = true;
  product->installFolder = win::GbkFromWide(folder, &lossless);
  try {
    const win::UniqueFile file(CreateFileW(recordFile.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                           FILE_ATTRIBUTE_NORMAL, nullptr));
    // A folder name that lost characters in GBK is judged only here, after the open succeeds, and
    // still counts as damaged.
    if (!file || !lossless) return {InstalledRecord::kDamaged, nullptr};
    // One read: the bytes judged are the bytes whose digest is taken.
    const std::vector<uint8_t> bytes = win::ReadWholeFile(file.get(), recordFile);
    if (ReadInstalledRecord(bytes, product->record) != RecordReading::kSound) return {InstalledRecord::kDamaged, nullptr};
    product->recordDigest = HexText(Sha256Of(bytes));
  } catch (const std::exception&) {
    return {InstalledRecord::kDamaged, nullptr};  // it cannot be read
  }
  return {InstalledRecord::kSound, std::move(product)};
}

bool RecordIsBoundTo(const InstalledProduct& product, const std::string& productKeyPath) {
  return RecordDigestIsBound(productKeyPath, product.recordDigest);
}

InstalledFolders ShellFoldersWith(const std::string& installFolder) {
  return {installFolder, ShellFolderOrNothing(GetDesktopFolder), ShellFolderOrNothing(GetProgramsFolder)};
}

}  // namespace setup
