// Start-up of the main window against a real registry and file system: the
// lookup of an earlier installation, the initial folder, the two questions,
// the "tmp.cx" passage and the start-up errors. The questions are answered
// through the application's message-box hook.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "package/package_builder.h"
#include "package/package_source_win.h"
#include "tests/support/crafted_installer.h"
#include "tests/support/probes.h"
#include "tests/support/process.h"
#include "tests/support/test_paths.h"
#include "ui/application.h"
#include "win/handles.h"
#include "win/text.h"
#include "wizard/main_form.h"
#include "wizard/startup.h"

namespace {

using testing_support::Bytes;
using testing_support::EnvVar;
using testing_support::Exists;
using testing_support::ForgetInstallation;
using testing_support::Process;
using testing_support::ProgramFromEnvironment;
using testing_support::ScratchFolder;
using testing_support::SetRegNumber;
using testing_support::SetRegText;

constexpr char kReinstallPrompt[] = "   青岚提示：青岚星软件已经安装,覆盖原来以前的吗？        ";
constexpr char kDamagedPrompt[] = "   青岚提示：文件资源校核不完整,继续吗？      ";
const std::wstring kProductKey = L"Software\\TestVendor\\TAVRO-X";

struct Prompt {
  std::wstring text, caption;
  UINT flags;
};

void CreateProductKey() {
  HKEY key = nullptr;
  RegCreateKeyExW(HKEY_LOCAL_MACHINE, kProductKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
  if (key) RegCloseKey(key);
}

void SetDword(const wchar_t* name, DWORD value) { SetRegNumber(HKEY_LOCAL_MACHINE, kProductKey, name, value); }

void SetString(const wchar_t* name, const std::wstring& value, DWORD type = REG_SZ) {
  SetRegText(HKEY_LOCAL_MACHINE, kProductKey, name, value, type);
}

// The bytes of a file that another handle holds open for writing.
std::string ReadSharedFile(const std::wstring& path) {
  win::UniqueFile file(
      CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
  if (!file) return "(cannot open: error " + std::to_string(GetLastError()) + ")";
  std::string bytes(GetFileSize(file.get(), nullptr), '\0');
  DWORD n = 0;
  if (!bytes.empty()) ReadFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr);
  bytes.resize(n);
  return bytes;
}

// Runs test_file_swapper to completion; returns its exit code: 0 when the
// attempt succeeded, else the system's error code. Called from inside
// start-up: a failure is recorded, never thrown through it.
DWORD RunFileSwapper(const std::wstring& attempt, const std::wstring& target, const std::wstring& source) {
  try {
    const Process swapper = Process::Start(ProgramFromEnvironment(L"FILE_SWAPPER"),
                                          attempt + L" \"" + target + L"\" \"" + source + L"\"");
    return swapper.WaitForExit(60000);
  } catch (const std::exception& e) {
    ADD_FAILURE() << "the swapper: " << e.what();
    return 0;
  }
}

class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ForgetInstallation();
    exeFolder_ = folder_.path() + L"\\";
    Restart();
  }

  void TearDown() override {
    Release();
    ForgetInstallation();
  }

  // A new application and no window: as a fresh run of the installer.
  void Restart() {
    Release();
    app_ = std::make_unique<ui::Application>();
    app_->Initialize();
    app_->SetMessageBoxHook([this](const std::wstring& text, const std::wstring& caption, UINT flags) {
      prompts_.push_back({text, caption, flags});
      if (answers_.empty()) return IDYES;
      const int answer = answers_.front();
      answers_.pop_front();
      return answer;
    });
    prompts_.clear();
  }

  void Release() {
    form_.reset();
    app_.reset();
    if (module_) FreeLibrary(module_);
    module_ = nullptr;
  }

  // Builds an installer of `package` in exeFolder_ and takes the package
  // from it as start-up would from its own file.
  void LoadInstaller(const setup::PackageResources& package) {
    const std::wstring installer = folder_.path() + L"\\setup.exe";
    testing_support::WriteInstaller(installer, package);
    module_ = LoadLibraryExW(installer.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    EXPECT_NE(module_, nullptr);
    source_ = {module_, exeFolder_};
  }

  // LoadInstaller, then the window's start-up. Returns the error start-up
  // ended with, if any.
  std::string Start(const setup::PackageResources& package) {
    LoadInstaller(package);
    form_ = std::make_unique<TMainForm>(*app_);
    try {
      form_->FormCreate(source_);
    } catch (const std::exception& e) {
      return e.what();
    }
    return {};
  }

  std::string StartGood() {
    return Start(setup::BuildPackage(testing_support::SampleRecord(), {Bytes("readme"), Bytes("")}));
  }

  std::string InstallFolder() const { return form_->SetupConfig.InstallFolder(); }

  ScratchFolder folder_{L"startup"};
  std::wstring exeFolder_;
  HMODULE module_ = nullptr;
  setup::PackageSource source_;
  std::unique_ptr<ui::Application> app_;
  std::unique_ptr<TMainForm> form_;
  std::vector<Prompt> prompts_;
  std::deque<int> answers_;
};

// The drive this prefix gives the default folder: the test runs once
// without a drive D: and once with one (EXPECT_DRIVE_D=1).
std::string DefaultRoot() { return EnvVar(L"EXPECT_DRIVE_D") == L"1" ? "D:\\" : "C:\\"; }

TEST_F(StartupTest, FirstInstallationUsesTheDefaultFolderAndLeavesAnEmptyProductKey) {
  ASSERT_EQ(StartGood(), "");
  EXPECT_TRUE(prompts_.empty());
  EXPECT_FALSE(form_->PreviousInstall);
  EXPECT_EQ(form_->LabelPF.Text(), DefaultRoot());
  EXPECT_EQ(InstallFolder(), DefaultRoot() + "TAVRO-X");
  EXPECT_EQ(form_->VendorKeyPath, "\\Software\\TestVendor");
  EXPECT_EQ(form_->ProductKeyPath, "\\Software\\TestVendor\\TAVRO-X");
  EXPECT_EQ(app_->Title(), "TAVRO-X 安装向导");
  ASSERT_NE(form_->SetupPayload, nullptr);
  EXPECT_EQ(form_->SetupPayload->size, 6u);
  EXPECT_TRUE(form_->PackageReady);
  EXPECT_EQ(form_->PageCtl.ActivePage(), 0);
  EXPECT_FALSE(app_->Terminated());
  EXPECT_FALSE(Exists(exeFolder_ + L"tmp.cx"));

  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kProductKey.c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
  DWORD values = 99;
  RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr, nullptr,
                   nullptr);
  RegCloseKey(key);
  EXPECT_EQ(values, 0u);
}

TEST_F(StartupTest, EarlierInstallationDecidesPromptAndFolder) {
  ScratchFolder stored(L"stored");
  const std::string storedGbk = win::GbkFromWide(stored.path());
  // A folder whose path is longer than the 128 bytes the record holds.
  const std::wstring longFolder = stored.path() + L"\\" + std::wstring(140, L'x');
  ASSERT_TRUE(CreateDirectoryW(longFolder.c_str(), nullptr));

  struct Case {
    const char* what;
    std::function<void()> registry;
    bool prompt;
    std::string folder;  // empty: the default folder
  };
  const std::vector<Case> cases = {
      {"Setup 1, valid Folder", [&] { SetDword(L"Setup", 1); SetString(L"Folder", stored.path()); }, true, storedGbk},
      {"Setup 0, valid Folder", [&] { SetDword(L"Setup", 0); SetString(L"Folder", stored.path()); }, false, storedGbk},
      {"no Setup: the lookup stops there", [&] { SetString(L"Folder", stored.path()); }, false, ""},
      {"Setup of another type", [&] { SetString(L"Setup", L"1"); SetString(L"Folder", stored.path()); }, false, ""},
      {"Folder of 3 bytes", [&] { SetDword(L"Setup", 1); SetString(L"Folder", L"C:\\"); }, true, ""},
      {"Folder no longer there", [&] { SetDword(L"Setup", 1); SetString(L"Folder", stored.path() + L"\\gone"); },
       true, ""},
      {"Folder of another type ends the lookup after Setup",
       [&] { SetDword(L"Setup", 1); SetDword(L"Folder", 5); }, true, ""},
      {"Version of another type ends the lookup before Folder",
       [&] { SetDword(L"Setup", 1); SetDword(L"Version", 18); SetString(L"Folder", stored.path()); }, true, ""},
      {"Version and Folder as expandable strings",
       [&] {
         SetDword(L"Setup", 0);
         SetString(L"Version", L"V18.5", REG_EXPAND_SZ);
         SetString(L"Folder", stored.path(), REG_EXPAND_SZ);
       },
       false, storedGbk},
      {"Folder over 128 bytes", [&] { SetDword(L"Setup", 1); SetString(L"Folder", longFolder); }, true,
       win::GbkFromWide(longFolder).substr(0, 128)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ForgetInstallation();
    CreateProductKey();
    c.registry();
    Restart();
    ASSERT_EQ(StartGood(), "");
    EXPECT_EQ(InstallFolder(), c.folder.empty() ? DefaultRoot() + "TAVRO-X" : c.folder);
    ASSERT_EQ(prompts_.size(), c.prompt ? 1u : 0u);
    if (c.prompt) {
      EXPECT_EQ(prompts_[0].text, win::WideFromGbk(kReinstallPrompt));
      EXPECT_EQ(prompts_[0].caption, L" TAVRO");
      EXPECT_EQ(prompts_[0].flags, 36u);
    }
  }
}

TEST_F(StartupTest, NoToTheReinstallPromptEndsBeforeThePackageIsLoaded) {
  CreateProductKey();
  SetDword(L"Setup", 1);
  answers_ = {IDNO};
  ASSERT_EQ(StartGood(), "");
  EXPECT_TRUE(app_->Terminated());
  EXPECT_EQ(form_->SetupPayload, nullptr);
  EXPECT_FALSE(form_->PackageReady);
}

TEST_F(StartupTest, DamagedPackageAsksWhetherToGoOn) {
  // A payload whose sum is off, and a record whose file reaches past the
  // payload although the sum is right: both are the same damage to a user.
  setup::PackageResources wrongSum = setup::BuildPackage(testing_support::SampleRecord(), {Bytes("abc")});
  wrongSum.setupPack = setup::DeflateFramed(Bytes("abd"));
  setup::SetupConfig pastTheEnd = testing_support::SampleRecord();
  pastTheEnd.SetFile(0, {"\\a.txt", 0, 1, 0, 10});
  pastTheEnd.SetInt(setup::field::kFileCount, 1);
  pastTheEnd.SetInt(setup::field::kPackChecksum, 'a' + 'b' + 'c');
  const setup::PackageResources outside = setup::FramePackage(pastTheEnd, Bytes("abc"));
  // A file that would leave the install folder, a product key that would
  // not be the product's own: what the uninstaller refuses to act on.
  setup::SetupConfig climbing = testing_support::SampleRecord();
  climbing.SetFile(0, {"\\a/../../a.txt", 0, 1, 0, 0});
  const setup::PackageResources climbs = setup::BuildPackage(climbing, {Bytes("abc")});
  setup::SetupConfig unnamed = testing_support::SampleRecord();
  unnamed.SetText(setup::field::kFolderName, "TAVRO-X\\..");
  const setup::PackageResources foreignKey = setup::BuildPackage(unnamed, {Bytes("abc")});

  for (const auto& package : {wrongSum, outside, climbs, foreignKey}) {
    for (const int answer : {IDNO, IDYES}) {
      SCOPED_TRACE(answer == IDNO ? "No" : "Yes");
      Restart();
      answers_ = {answer};
      ASSERT_EQ(Start(package), "");
      ASSERT_EQ(prompts_.size(), 1u);
      EXPECT_EQ(prompts_[0].text, win::WideFromGbk(kDamagedPrompt));
      EXPECT_EQ(prompts_[0].flags, 36u);
      EXPECT_EQ(app_->Terminated(), answer == IDNO);
      EXPECT_EQ(form_->PackageReady, answer == IDYES);
      EXPECT_NE(form_->SetupPayload, nullptr);
    }
  }
}

// The start-up sequence as its callers see it, the window and the
// unattended install alike: each step told or asked in order, with what the
// state holds at that moment.
class RecordingView final : public setup::StartUpView {
 public:
  RecordingView(const setup::StartUpState& state, bool reinstall, bool damaged)
      : state_(state), reinstall_(reinstall), damaged_(damaged) {}
  std::string steps;

  void DriveRootChosen(const std::string& root) override {
    Step("drive " + root + (state_.SetupConfig.ProductName().empty() ? "" : " (record already there)"));
  }
  void RecordUnpacked(const setup::ProductRecord& record) override {
    Step("record " + record.config.ProductName() + (state_.SetupRecord.empty() ? " (not kept as stored)" : "") +
         (state_.ProductKeyPath.empty() ? "" : " (keys already there)"));
  }
  bool ConfirmReinstall(const std::string& previousFolder) override {
    Step("reinstall over " + previousFolder + " into " + state_.SetupConfig.InstallFolder() +
         (state_.SetupPayload ? " (payload already loaded)" : ""));
    return reinstall_;
  }
  bool ConfirmDamagedPackage() override {
    Step(std::string("damaged") + (state_.SetupPayload ? "" : " (no payload)"));
    return damaged_;
  }

 private:
  void Step(const std::string& step) { steps += (steps.empty() ? "" : " | ") + step; }
  const setup::StartUpState& state_;
  bool reinstall_, damaged_;
};

TEST_F(StartupTest, TheSequenceTellsAndAsksInItsOrder) {
  ScratchFolder stored(L"stored");
  const std::string storedGbk = win::GbkFromWide(stored.path());
  const std::string drive = "drive " + DefaultRoot();
  const setup::PackageResources good =
      setup::BuildPackage(testing_support::SampleRecord(), {Bytes("readme"), Bytes("")});
  setup::PackageResources damaged = good;
  damaged.setupPack = setup::DeflateFramed(Bytes("readmf"));
  const std::string reinstall = "reinstall over " + storedGbk + " into " + storedGbk;

  struct Case {
    const char* what;
    bool earlier;  // the product key says it is installed, in `stored`
    const setup::PackageResources& package;
    bool reinstall, goOnDamaged;  // the answers
    std::string steps;
    bool ready;
    bool payload;
  };
  const Case cases[] = {
      {"a first installation", false, good, true, true, drive + " | record TAVRO-X", true, true},
      {"over an earlier one", true, good, true, true, drive + " | record TAVRO-X | " + reinstall, true, true},
      {"not over an earlier one", true, good, false, true, drive + " | record TAVRO-X | " + reinstall, false,
       false},
      {"a damaged package, gone on with", false, damaged, true, true, drive + " | record TAVRO-X | damaged", true,
       true},
      // The answers of the unattended install.
      {"a damaged package over an earlier one, not gone on with", true, damaged, true, false,
       drive + " | record TAVRO-X | " + reinstall + " | damaged", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ForgetInstallation();
    if (c.earlier) {
      CreateProductKey();
      SetDword(L"Setup", 1);
      SetString(L"Folder", stored.path());
    }
    Restart();
    LoadInstaller(c.package);
    setup::StartUpState state;
    RecordingView view(state, c.reinstall, c.goOnDamaged);
    EXPECT_EQ(setup::RunStartUp(source_, view, state), c.ready);
    EXPECT_EQ(view.steps, c.steps);
    EXPECT_EQ(state.PackageReady, c.ready);
    EXPECT_EQ(state.SetupPayload != nullptr, c.payload);
    EXPECT_EQ(state.PreviousInstall, c.earlier);
    EXPECT_EQ(state.ProductKeyPath, "\\Software\\TestVendor\\TAVRO-X");
    EXPECT_TRUE(std::ranges::equal(state.SetupRecord, c.package.setupIni));
    EXPECT_FALSE(Exists(exeFolder_ + L"tmp.cx"));
  }
}

TEST_F(StartupTest, TheSequenceStopsAtAnErrorWithWhatItReached) {
  ASSERT_TRUE(CreateDirectoryW((exeFolder_ + L"tmp.cx").c_str(), nullptr));
  LoadInstaller(setup::BuildPackage(testing_support::SampleRecord(), {Bytes("readme")}));
  setup::StartUpState state;
  RecordingView view(state, true, true);
  EXPECT_THROW(setup::RunStartUp(source_, view, state), std::exception);
  EXPECT_EQ(view.steps, "drive " + DefaultRoot());
  EXPECT_EQ(state.SetupConfig.ProductName(), "");
  EXPECT_TRUE(state.SetupRecord.empty());
  EXPECT_EQ(state.SetupPayload, nullptr);
  EXPECT_FALSE(state.PackageReady);
}

TEST_F(StartupTest, AnOldTmpCxIsReplacedAndNoneRemains) {
  // Longer than the new one: a writer that does not cut the file would
  // leave the old tail behind the new bytes.
  const setup::PackageResources package =
      setup::BuildPackage(testing_support::SampleRecord(), {Bytes("readme"), Bytes("")});
  const std::wstring temp = exeFolder_ + L"tmp.cx";
  testing_support::WriteFileBytes(temp, std::string(package.setupIni.size() + 4096, 'o'));
  LoadInstaller(package);

  std::string written;
  setup::ProductRecord record;
  setup::SetupConfig& config = record.config;
  setup::UnpackConfigThroughTempFile(source_, setup::ReadStoredRecord(source_), record, [&](const std::wstring& path) {
    EXPECT_EQ(path, temp);
    written = ReadSharedFile(path);
  });
  EXPECT_EQ(written.size(), package.setupIni.size());
  EXPECT_TRUE(written == std::string(package.setupIni.begin(), package.setupIni.end()));
  EXPECT_EQ(config.ProductName(), "TAVRO-X");
  EXPECT_FALSE(Exists(temp));
}

// Another program of the user tries to put a record of its own in the place
// of "tmp.cx" after it was written and before it is read back. The installer
// runs elevated, so the record it reads must be its own whatever the other
// program does; the system refuses each of these attempts.
TEST_F(StartupTest, AnotherProgramCannotSwapTmpCxBeforeItIsReadBack) {
  const setup::PackageResources own =
      setup::BuildPackage(testing_support::SampleRecord(), {Bytes("readme"), Bytes("")});
  setup::SetupConfig foreignRecord = testing_support::SampleRecord("Intruder");
  foreignRecord.SetText(setup::field::kProductName, "Intruder");
  const setup::PackageResources foreign = setup::BuildPackage(foreignRecord, {});
  LoadInstaller(own);
  const std::wstring temp = exeFolder_ + L"tmp.cx";
  const std::wstring planted = folder_.path() + L"\\planted.cx";

  for (const wchar_t* attempt : {L"delete-and-plant", L"rename-over", L"rename-away", L"write-into"}) {
    SCOPED_TRACE(win::Utf8FromWide(attempt));
    testing_support::WriteFileBytes(planted, std::string(foreign.setupIni.begin(), foreign.setupIni.end()));
    DWORD outcome = 0;
    setup::ProductRecord record;
    const setup::SetupConfig& config = record.config;
    setup::UnpackConfigThroughTempFile(
        source_, setup::ReadStoredRecord(source_), record, [&](const std::wstring& path) { outcome = RunFileSwapper(attempt, path, planted); });
    EXPECT_EQ(config.ProductName(), "TAVRO-X");
    EXPECT_EQ(config.Text(setup::field::kVendorName), "TestVendor");
    EXPECT_TRUE(outcome == ERROR_SHARING_VIOLATION || outcome == ERROR_ACCESS_DENIED) << "outcome " << outcome;
    EXPECT_FALSE(Exists(temp));
    EXPECT_FALSE(Exists(temp + L".old"));
  }
}

TEST_F(StartupTest, TmpCxThatCannotBeCreatedIsReportedAndBlocksInstalling) {
  ASSERT_TRUE(CreateDirectoryW((exeFolder_ + L"tmp.cx").c_str(), nullptr));
  const std::string error = StartGood();
  EXPECT_NE(error.find("Cannot create file"), std::string::npos) << error;
  EXPECT_NE(error.find(win::Utf8FromWide(exeFolder_ + L"tmp.cx")), std::string::npos) << error;
  EXPECT_EQ(form_->SetupConfig.ProductName(), "");
  EXPECT_EQ(form_->SetupPayload, nullptr);

  // The window still opens; the engine never runs: the ready page's Next
  // reports the start-up error again and stays.
  form_->PageCtl.SetActivePage(3);
  app_->Guard([&] { form_->NextBtClick(); });  // as the button's window procedure does
  ASSERT_FALSE(prompts_.empty());
  EXPECT_NE(win::Utf8FromWide(prompts_.back().text).find("tmp.cx"), std::string::npos);
  EXPECT_EQ(form_->PageCtl.ActivePage(), 3);
  EXPECT_FALSE(form_->InstallInProgress);
}

TEST_F(StartupTest, DamagedRecordBlockIsReportedAndTheFileStaysBehind) {
  setup::PackageResources package = setup::BuildPackage(testing_support::SampleRecord(), {});
  package.setupIni.resize(package.setupIni.size() / 2);
  const std::string error = Start(package);
  EXPECT_NE(error.find("Read error"), std::string::npos) << error;
  EXPECT_TRUE(Exists(exeFolder_ + L"tmp.cx"));
  EXPECT_FALSE(form_->PackageReady);
}

TEST_F(StartupTest, RecordOfAnotherLengthFillsOnlyTheStartOrIsCut) {
  setup::SetupConfig full = testing_support::SampleRecord();
  full.SetInt(setup::field::kRegValueCount, 3);  // the record's last field
  const std::vector<uint8_t> record(full.bytes().begin(), full.bytes().end());
  std::vector<uint8_t> longer = record;
  longer.insert(longer.end(), 4096, 0xFF);

  const struct {
    const char* what;
    std::vector<uint8_t> block;
    std::string folderName;  // FolderName (at byte 783) reads back as this
  } cases[] = {
      // Only the first 700 bytes: the names up to ProductName, not FolderName.
      {"700 bytes", {record.begin(), record.begin() + 700}, ""},
      {"4096 bytes more than a record", longer, "TAVRO-X"},
      {"the record exactly", record, "TAVRO-X"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Restart();
    setup::PackageResources package = setup::BuildPackage(full, {Bytes("x")});
    package.setupIni = setup::DeflateFramed(c.block);
    const std::string error = Start(package);
    EXPECT_EQ(form_->SetupConfig.ProductName(), "TAVRO-X");
    EXPECT_EQ(form_->SetupConfig.FolderName(), c.folderName);
    if (!c.folderName.empty()) {
      EXPECT_EQ(error, "");
      EXPECT_EQ(form_->SetupConfig.RegValueCount(), 3);
    }
  }
}

}  // namespace
