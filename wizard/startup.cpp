#include "wizard/startup.h"

#include <windows.h>

#include "package/checksum.h"
#include "package/product_keys.h"
#include "package/record_check.h"
#include "shell/folders_win.h"
#include "win/registry.h"

namespace setup {

std::string DefaultDriveRoot() {
  // "D: " with its blank: the system drops the blank and tests drive D:'s
  // current directory, which exists exactly when the drive is ready.
  return FolderExists("D: ") ? "D:\\" : "C:\\";
}

PreviousInstallation ReadPreviousInstallation(const std::string& productKeyPath) {
  PreviousInstallation previous;
  try {
    win::Registry registry(HKEY_LOCAL_MACHINE, GENERIC_READ | KEY_SET_VALUE);
    if (registry.OpenKey(productKeyPath, true) != ERROR_SUCCESS) return previous;
    previous.installed = registry.ReadBool(product_value::kInstalled);
    registry.ReadString(product_value::kVersion);  // read as the lookup always has; not used
    previous.folder = registry.ReadString(product_value::kFolder);
  } catch (const std::exception&) {
    // A failed lookup only means no earlier installation is known.
  }
  return previous;
}

std::string InitialInstallFolder(const std::string& previousFolder, const std::string& driveRoot,
                                 const std::string& folderName) {
  if (previousFolder.size() > 3 && FolderExists(previousFolder)) return previousFolder;
  return driveRoot + folderName;
}

bool PackageIntact(const SetupConfig& config, std::span<const uint8_t> payload) {
  return ByteSum(payload) == config.PackChecksum() && FindRecordProblems(config, payload.size()).empty();
}

}  // namespace setup
