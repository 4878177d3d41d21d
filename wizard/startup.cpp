#include "wizard/startup.h"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <algorithm>

#include "installed/product_key_win.h"
#include "package/checksum.h"
#include "package/product_keys.h"
#include "package/record_check.h"
#include "shell/folder_access.h"
#include "shell/folder_access_win.h"
#include "shell/folders_win.h"
#include "win/handles.h"
#include "win/links.h"
#include "win/text.h"

namespace setup {
namespace {

// The record step 0 read; looked up again only when step 0 could not (a
// missing resource, which fails here once more).
void UnpackRecord(const PackageSource& package, StartUpState& state) {
  StoredRecord stored = state.StoredSetupRecord ? std::move(*state.StoredSetupRecord) : ReadStoredRecord(package);
  state.StoredSetupRecord.reset();
  const std::span<const uint8_t> framed = stored.framed;
  UnpackConfigThroughTempFile(package, std::move(stored), state.Product);
  state.SetupRecord = framed;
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
  state.SetupPayload = std::make_unique<Payload>(OpenPayload(package, state.Product));
  const uint64_t total = state.SetupPayload->size;
  const auto progress = [&](uint64_t done) { view.CheckProgress(done, total); };
  return PackageIntact(state.Product, *state.SetupPayload, progress) || view.ConfirmDamagedPackage();
}

class DiskFolders final : public FolderDisk {
 public:
  bool Exists(const std::string& folder) override { return FolderExists(folder); }
  bool CreateChain(const std::string& folder) override {
    lastChain_ = {folder, {}};
    return CreateProtectedFolderChain(folder, &lastChain_.made);
  }
  // The folders the last chain made, when it led to `folder`.
  std::vector<std::string> MadeOnTheWayTo(const std::string& folder) const {
    return lastChain_.folder == folder ? lastChain_.made : std::vector<std::string>{};
  }
  bool PassesThroughLink(const std::string& folder) override {
    return win::PathPassesThroughLink(win::WideFromGbk(folder));
  }
  bool Protect(const std::string& folder) override {
    return SetFolderAccess(win::WideFromGbk(folder), kInstallFolderAccess);
  }
  std::optional<bool> LetsUsersWrite(const std::string& folder) override {
    const std::optional<std::string> sddl = ReadFolderAccess(win::WideFromGbk(folder));
    const std::optional<AccessList> list = sddl ? ParseDacl(*sddl) : std::nullopt;
    if (!list) return std::nullopt;
    return setup::LetsUsersWrite(*list, ProcessAccount());
  }

 private:
  struct {
    std::string folder;
    std::vector<std::string> made;
  } lastChain_;
};

// A known folder's path, empty when the system has none.
std::wstring KnownFolder(REFKNOWNFOLDERID id) {
  wchar_t* path = nullptr;
  const HRESULT result = SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, &path);
  const win::UniqueCoTaskMemory<wchar_t> owned(path);  // freed on failure too (the call may set it)
  return SUCCEEDED(result) && path ? std::wstring(path) : std::wstring();
}

// 64-bit Program Files, which a 32-bit program's known folders name as the
// 32-bit one: from the 64-bit registry view (none on 32-bit Windows).
std::wstring ProgramFiles64() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows\\CurrentVersion", 0,
                    KEY_QUERY_VALUE | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS) {
    return {};
  }
  const win::UniqueKey owned(key);
  wchar_t path[MAX_PATH] = {};
  DWORD size = sizeof(path);
  if (RegGetValueW(key, nullptr, L"ProgramW6432Dir", RRF_RT_REG_SZ, nullptr, path, &size) != ERROR_SUCCESS) return {};
  return path;
}

// `folder` by each name the system knows it by (GBK), none when empty.
void AddForms(const std::wstring& folder, std::vector<std::string>& forms) {
  if (folder.empty()) return;
  const auto add = [&](const std::wstring& form) {
    const std::string gbk = win::GbkFromWide(form);
    if (std::find(forms.begin(), forms.end(), gbk) == forms.end()) forms.push_back(gbk);
  };
  add(folder);
  wchar_t shortForm[MAX_PATH] = {};
  const DWORD n = GetShortPathNameW(folder.c_str(), shortForm, MAX_PATH);
  if (n > 0 && n < MAX_PATH) add(shortForm);
}

}  // namespace

InstanceLockState TakeInstanceGuard(const PackageSource& package, StartUpState& state) {
  // The record as stored, in memory: its names name the guard.
  try {
    state.StoredSetupRecord = std::make_unique<StoredRecord>(ReadStoredRecord(package));
    if (state.StoredSetupRecord->error) std::rethrow_exception(state.StoredSetupRecord->error);
    state.InstanceGuard = InstanceLock::Take(state.StoredSetupRecord->block.config);
  } catch (const std::exception&) {
    // A record that cannot be read names no guard: start-up's own reading
    // fails on it again and says why, before anything is installed.
    state.InstanceGuard.emplace();
  }
  return state.InstanceGuard->state();
}

bool RunStartUp(const PackageSource& package, StartUpView& view, StartUpState& state) {
  if (!state.InstanceGuard) TakeInstanceGuard(package, state);
  if (state.InstanceGuard->state() == InstanceLockState::kBusy) {
    view.InstanceBusy();
    return false;
  }
  const std::string driveRoot = DefaultDriveRoot();
  view.DriveRootChosen(driveRoot);
  UnpackRecord(package, state);
  view.RecordUnpacked(state.Product);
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

std::string InitialInstallFolder(const std::string& previousFolder, const std::string& driveRoot,
                                 const std::string& folderName) {
  if (previousFolder.size() > 3 && FolderExists(previousFolder)) return previousFolder;
  return driveRoot + folderName;
}

bool PackageIntact(const ProductRecord& record, const Payload& payload, const std::function<void(uint64_t)>& progress) {
  const uint32_t sum = CheckPayload(payload, progress);
  return sum == record.config.PackChecksum() && FindRecordProblems(record, payload.size).empty();
}

namespace {
DiskFolders& TheDisk() {
  static DiskFolders folders;
  return folders;
}
}  // namespace

FolderDisk& SystemFolders() { return TheDisk(); }

std::vector<std::string> FoldersMadeAbove(const std::string& installFolder) {
  std::vector<std::string> made = TheDisk().MadeOnTheWayTo(installFolder);
  std::erase(made, installFolder);
  return made;
}

ReservedFolders ThisMachinesReservedFolders() {
  ReservedFolders reserved;
  wchar_t windows[MAX_PATH] = {};
  const UINT n = GetSystemWindowsDirectoryW(windows, MAX_PATH);
  if (n > 0 && n < MAX_PATH) AddForms(windows, reserved.windows);
  AddForms(KnownFolder(FOLDERID_Windows), reserved.windows);
  for (const std::wstring& folder : {KnownFolder(FOLDERID_ProgramFiles), KnownFolder(FOLDERID_ProgramFilesX86),
                                     ProgramFiles64(), KnownFolder(FOLDERID_ProgramData)}) {
    AddForms(folder, reserved.shared);
  }
  AddForms(KnownFolder(FOLDERID_UserProfiles), reserved.profiles);
  return reserved;
}

}  // namespace setup
