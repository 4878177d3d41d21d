#pragma once
// Start-up, one sequence for the window and for the unattended install:
// from the installer's package to the state the installation reads. The
// window asks its questions and shows; the unattended install answers
// them itself and logs (StartUpView). Also the pieces of the sequence, and
// the folders of this machine as the install folder's check sees them.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "package/brand.h"
#include "package/framing.h"
#include "package/instance_lock_win.h"
#include "package/package_source_win.h"
#include "package/payload.h"
#include "package/product_record.h"
#include "wizard/rules/folder_check.h"

namespace setup {

// What start-up builds and the installation reads. The window holds it (the
// fields keep the window's names), and so does the unattended install.
// Large (the whole record): create it on the heap. What a start-up that
// ended early did not reach keeps its initial value (an all-zero record,
// no payload).
struct StartUpState {
  StartUpState() = default;
  StartUpState(const StartUpState&) = delete;
  StartUpState& operator=(const StartUpState&) = delete;

  // The product's one-at-a-time guard, held until the state goes; empty
  // until start-up (or TakeInstanceGuard) has asked for it.
  std::optional<InstanceLock> InstanceGuard;
  // The package's record as the guard's step read it (SETUPINI looked up
  // and inflated once a run), until step 2 unpacks it into Product.
  std::unique_ptr<StoredRecord> StoredSetupRecord;
  // The record with every entry and the vendor's brand
  // (package/product_record.h).
  setup::ProductRecord Product;
  // Its fixed part: texts, PackChecksum and InstallFolder, which is
  // start-up's choice until the folder check stores another.
  setup::SetupConfig& SetupConfig = Product.config;
  // The vendor's brand, from the record's extension.
  setup::Brand& Brand = Product.brand;
  // The record as stored, for "G_ls.cx"; valid while the package's module
  // is loaded.
  std::span<const uint8_t> SetupRecord;
  // The payload, where it lies (read again while installing).
  std::unique_ptr<Payload> SetupPayload;
  std::string VendorKeyPath;   // "\Software\" + VendorName
  std::string ProductKeyPath;  // VendorKeyPath + "\" + FolderName
  bool PreviousInstall = false;  // the product key's "Setup"
  std::string PreviousVersion;   // the product key's "Version"
  std::string PreviousFolder;    // the product key's "Folder"
  // The payload is loaded and passed its check, or the damaged one was
  // accepted; the engine never runs without it.
  bool PackageReady = false;
};

// What start-up tells and asks as it goes.
class StartUpView {
 public:
  virtual ~StartUpView() = default;
  // Another installer or uninstaller of the product runs: start-up ends.
  virtual void InstanceBusy() {}
  // The default drive root is chosen: "C:\" or "D:\".
  virtual void DriveRootChosen(const std::string& root) = 0;
  // The record is unpacked (Product and SetupRecord set).
  virtual void RecordUnpacked(const ProductRecord& record) = 0;
  // The reinstall question: the product key says the product is installed
  // (`previousFolder` as stored there). Asked before the payload is loaded;
  // false ends start-up.
  virtual bool ConfirmReinstall(const std::string& previousFolder) = 0;
  // The payload failed its check: true goes on with it as it is, false ends
  // start-up.
  virtual bool ConfirmDamagedPackage() = 0;
  // The payload's check has read `done` of its `total` bytes (told now and
  // then while it runs, and at its end).
  virtual void CheckProgress(uint64_t /*done*/, uint64_t /*total*/) {}
};

// Start-up, in this order:
//  0. the product's one-at-a-time guard (TakeInstanceGuard), unless
//     `state` has asked for it already; taken by another program, it is
//     told to the view (InstanceBusy) and start-up ends;
//  1. the default drive (DefaultDriveRoot), told to the view;
//  2. the record and its brand, as step 0 read them, unpacked through
//     "tmp.cx" (UnpackConfigThroughTempFile), and the record as stored;
//     told to the view (the window's title and brand);
//  3. the key paths;
//  4. the earlier installation (ReadPreviousInstallation,
//     installed/product_key_win.h);
//  5. the initial install folder (InitialInstallFolder), stored cut to 128
//     bytes;
//  6. the reinstall question, when the product key says it is installed;
//  7. the payload, where it lies (OpenPayload);
//  8. its check (PackageIntact: one streaming pass, its progress told to
//     the view), and the question when it fails.
// Returns true when the package is ready (PackageReady set), false when
// another program holds the guard or a question was answered No: nothing
// after it ran. Errors of steps 2 and 7
// (a missing resource, "tmp.cx" that cannot be made, a read or inflate
// error) propagate as setup::Error; `state` keeps what was reached.
bool RunStartUp(const PackageSource& package, StartUpView& view, StartUpState& state);

// Start-up's first step on its own, for a caller that must know before
// anything else (the unattended install, before it opens its log): the
// product's guard (package/instance_lock_win.h), named by the record the
// package stores, looked up and inflated in memory (ReadStoredRecord, kept
// in `state` for step 2: once a run), so that nothing is written
// ("tmp.cx") before it is held. Kept in `state`. A record that cannot be
// read leaves the run unguarded (kUnguarded): start-up's step 2 then fails
// on it.
InstanceLockState TakeInstanceGuard(const PackageSource& package, StartUpState& state);

// "D:\" when a directory named "D: " exists (drive D: present and ready,
// of whatever kind), else "C:\".
std::string DefaultDriveRoot();

// The stored folder when it is longer than 3 bytes and an existing
// directory, else the default drive root followed by the folder name.
std::string InitialInstallFolder(const std::string& previousFolder, const std::string& driveRoot,
                                 const std::string& folderName);

// Whether the payload passes its check: its byte sum is the record's, and
// no table of the record points outside it (as damaged as a wrong sum).
// Reads the payload once, keeping nothing, `progress` told the bytes read
// (CheckPayload); its errors (a payload that does not decode, a body after
// the image that is not the record's) propagate as setup::Error.
bool PackageIntact(const ProductRecord& record, const Payload& payload,
                   const std::function<void(uint64_t done)>& progress = {});

// This machine's folders, for the install folder's check (CheckInstallFolder).
FolderDisk& SystemFolders();

// The folders above `installFolder` that the check's last folder chain
// made on its way to it (SystemFolders), outermost first; none when that
// chain led elsewhere or made none. What the installation records as made.
std::vector<std::string> FoldersMadeAbove(const std::string& installFolder);

// The folders of this machine that a folder given on the command line may
// not be (JudgeGivenFolder): the Windows folder, each Program Files folder,
// ProgramData and the users' profiles folder, each by its long and its
// short name.
ReservedFolders ThisMachinesReservedFolders();

}  // namespace setup
