#include "wizard/startup.h"

#include <windows.h>

#include "package/checksum.h"
#include "package/product_keys.h"
#include "package/record_check.h"
#include "shell/folders_win.h"
#include "win/registry.h"

namespace setup {
namespace {

void UnpackRecord(const PackageSource& package, StartUpState& state) {
  UnpackConfigThroughTempFile(package, state.SetupConfig, state.Brand);
  state.SetupRecord = FramedRecord(package);
}

void FindEarlierInstallation(StartUpState& state) {
  state.VendorKeyPath = VendorKeyPath(state.SetupConfig);
  state.ProductKeyPath = ProductKeyPath(state.SetupConfig);
  const PreviousInstallation previous = ReadPreviousInstallation(state.ProductKeyPath);
  state.PreviousInstall = previous.installed;
  state.PreviousVersion = previous.version;
  state.PreviousFolder = previous.folder;
}

void ChooseInitialFolder(const std::string& driveRoot, StartUpState& state) {
  SetupConfig& c = state.SetupConfig;
  c.SetText(field::kInstallFolder, InitialInstallFolder(state.PreviousFolder, driveRoot, c.FolderName()));
}

// False when the payload is damaged and the view does not go on with it.
bool LoadAndCheckPayload(const PackageSource& package, StartUpView& view, StartUpState& state) {
  state.SetupPayload = std::make_unique<ByteBuffer>(LoadPayload(package));
  return PackageIntact(state.SetupConfig, state.SetupPayload->span()) || view.ConfirmDamagedPackage();
}

class DiskFolders final : public FolderDisk {
 public:
  bool Exists(const std::string& folder) override { return FolderExists(folder); }
  bool CreateChain(const std::string& folder) override { return CreateFolderChain(folder); }
};

}  // namespace

bool RunStartUp(const PackageSource& package, StartUpView& view, StartUpState& state) {
  const std::string driveRoot = DefaultDriveRoot();
  view.DriveRootChosen(driveRoot);
  UnpackRecord(package, state);
  view.RecordUnpacked(state.SetupConfig);
  FindEarlierInstallation(state);
  ChooseInitialFolder(driveRoot, state);
  if (state.PreviousInstall && !view.ConfirmReinstall(state.PreviousFolder)) return false;
  if (!LoadAndCheckPayload(package, view, state)) return false;
  state.PackageReady = true;
  return true;
}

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
    previous.version = registry.ReadString(product_value::kVersion);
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

FolderDisk& SystemFolders() {
  static DiskFolders folders;
  return folders;
}

}  // namespace setup
