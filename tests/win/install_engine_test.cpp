// The installation engine against a real install folder, registry and
// shell folders of the test prefix, with a recording stand-in for the
// copying page.
#include "install/install_engine.h"

#include <windows.h>
#include <sddl.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>

#include "base/error.h"
#include "package/framing.h"
#include "package/payload.h"
#include "package/product_record.h"
#include "package/package_builder.h"
#include "package/product_keys.h"
#include "package/record.h"
#include "tests/support/crafted_installer.h"
#include "tests/support/decoded_payload.h"
#include "tests/support/probes.h"
#include "tests/support/shell_checks.h"
#include "base/strings.h"
#include "tests/support/test_paths.h"
#include "win/handles.h"
#include "package/sha256.h"
#include "win/system_error.h"
#include "win/text.h"

namespace {

using testing_support::Bytes;
using testing_support::Exists;
using testing_support::KeyExists;
using testing_support::MoveShellFoldersInto;
using testing_support::Names;
using testing_support::ReadFileBytes;
using testing_support::RegNumber;
using testing_support::RegText;
using testing_support::ScratchFolder;
using testing_support::ShellFolders;

const std::wstring kUninstallKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\TAVRO-X";

// What the engine showed on the copying page.
struct RecordingView : setup::InstallView {
  std::vector<setup::InstallStep> steps;
  std::vector<std::string> fileNames, errors;  // errors: the files whose notice was shown
  std::vector<int> progress;
  bool fileNameHidden = false;
  void ShowStep(setup::InstallStep step) override { steps.push_back(step); }
  void ShowFileName(const std::string& t) override { fileNames.push_back(t); }
  void HideFileName() override { fileNameHidden = true; }
  void SetProgress(int p) override { progress.push_back(p); }
  void ReportFileError(const std::string& t) override { errors.push_back(t); }

  // What the run did, item by item, in UTF-8 (paths and texts come as GBK).
  std::vector<std::string> items;
  static std::string U(const std::string& gbk) { return win::Utf8FromGbk(gbk); }
  void FileWritten(const std::string& p) override {
    items.push_back("written " + U(p));
    if (afterFileWritten) afterFileWritten(p);
  }
  std::function<void(const std::string&)> afterFileWritten;  // what another program does meanwhile
  void FileSkipped(const std::string& p) override { items.push_back("skipped " + U(p)); }
  void FileFailed(const std::string& p, const std::wstring& reason, bool noticed) override {
    items.push_back(std::string(noticed ? "failed, noticed " : "failed " ) + U(p) + ": " + win::Utf8FromWide(reason));
  }
  void ValueWritten(const std::string& key, const std::string& name, const std::string& data) override {
    items.push_back("value " + U(key) + " [" + U(name) + "] = " + U(data));
  }
  void ValueFailed(const std::string& key, const std::string& name, const std::wstring& reason) override {
    items.push_back("value failed " + U(key) + " [" + U(name) + "]: " + win::Utf8FromWide(reason));
  }
  void ShortcutWritten(const std::string& path, const std::string& target) override {
    items.push_back("shortcut " + U(path) + " -> " + U(target));
  }
};

// Makes `key` below HKEY_LOCAL_MACHINE (created when missing) one that
// everyone may read and delete but nobody may open to set values.
void LockKey(const std::wstring& key) {
  HKEY k = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
            ERROR_SUCCESS);
  const win::UniqueKey guard(k);
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;;KR;;;WD)(A;;SD;;;WD)", SDDL_REVISION_1,
                                                                   &descriptor, nullptr));
  EXPECT_EQ(RegSetKeySecurity(k, DACL_SECURITY_INFORMATION, descriptor), ERROR_SUCCESS);
  LocalFree(descriptor);
}

// The reason the system gives for `code`, as the installer's messages carry it.
std::string Reason(DWORD code) { return win::Utf8FromWide(win::SystemMessage(code)); }

// The names created in one folder (files and folders, not below it), in
// the order the file system reports them through a change notification.
class CreationOrder {
 public:
  explicit CreationOrder(const std::wstring& folder)
      : folder_(CreateFileW(folder.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr)),
        event_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    Watch();
  }
  CreationOrder(const CreationOrder&) = delete;
  CreationOrder& operator=(const CreationOrder&) = delete;
  ~CreationOrder() {
    DWORD bytes = 0;
    if (CancelIoEx(folder_.get(), &overlapped_)) GetOverlappedResult(folder_.get(), &overlapped_, &bytes, TRUE);
  }

  // The names reported so far, once `count` of them are there or the wait
  // gave up.
  std::vector<std::wstring> Wait(size_t count) {
    for (const DWORD deadline = GetTickCount() + 30000; names_.size() < count && GetTickCount() < deadline;) {
      if (WaitForSingleObject(event_.get(), 100) != WAIT_OBJECT_0) continue;
      DWORD bytes = 0;
      if (GetOverlappedResult(folder_.get(), &overlapped_, &bytes, FALSE)) Collect(bytes);
      Watch();
    }
    return names_;
  }

 private:
  void Watch() {
    ResetEvent(event_.get());
    overlapped_ = OVERLAPPED{};
    overlapped_.hEvent = event_.get();
    EXPECT_TRUE(ReadDirectoryChangesW(folder_.get(), buffer_, sizeof buffer_, FALSE,
                                      FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME, nullptr, &overlapped_,
                                      nullptr));
  }
  void Collect(DWORD bytes) {
    for (DWORD at = 0; bytes != 0;) {
      const auto* info = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(buffer_ + at);
      if (info->Action == FILE_ACTION_ADDED || info->Action == FILE_ACTION_RENAMED_NEW_NAME) {
        names_.emplace_back(info->FileName, info->FileNameLength / sizeof(wchar_t));
      }
      if (info->NextEntryOffset == 0) break;
      at += info->NextEntryOffset;
    }
  }

  win::UniqueFile folder_;
  win::UniqueHandle event_;
  OVERLAPPED overlapped_{};
  alignas(DWORD) BYTE buffer_[16384];
  std::vector<std::wstring> names_;
};

class InstallEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(com_.ok());
    CleanRegistry();
    // The folder page has made the install folder before the engine runs.
    ASSERT_TRUE(CreateDirectoryW(target_.c_str(), nullptr));
    record_.SetText(setup::field::kInstallFolder, win::GbkFromWide(target_));
  }

  void TearDown() override { CleanRegistry(); }

  static void CleanRegistry() {
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"Software\\TestVendor");
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, kUninstallKey.c_str());
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\TestExtra");
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"Software\\TestExtra");
  }

  // Packs `files` with the record, then runs the engine on the inflated
  // payload; the framed record is what it copies to "G_ls.cx".
  void Install(const std::vector<std::vector<uint8_t>>& files) {
    package_ = setup::BuildPackage(record_, files);
    Run(package_);
  }

  // Runs the engine on a package as it is, damaged or not.
  void Run(const setup::PackageResources& package) {
    package_ = package;
    config_ = setup::ReadRecord(package.setupIni).config;
    payload_ = testing_support::DecodedPayload(package.setupPack);
    setup::InstallProduct({config_, setup::StoredPayload(payload_), package_.setupIni}, view_);
  }

  void AddFile(int index, const std::string& relPath) { record_.SetFile(index, {relPath, 0, 1, 0, 0}); }

  win::ComInit com_;
  ScratchFolder scratch_{L"engine"};
  const ShellFolders shell_ = MoveShellFoldersInto(scratch_.path(), L"桌面", L"程序");
  const std::wstring target_ = scratch_.path() + L"\\安装 目标";
  const std::wstring group_ = shell_.programs + L"\\TAVRO-X";
  setup::SetupConfig record_ = testing_support::SampleRecord();
  setup::PackageResources package_;
  setup::SetupConfig config_;
  std::vector<uint8_t> payload_;
  RecordingView view_;
};

TEST_F(InstallEngineTest, InstallsTheDemoShapedProduct) {
  const char* paths[] = {"\\TAVRO-X.exe", "\\License.txt", "\\Skins\\Default\\默认.skin", "\\Readme.txt", "\\Uninstall.exe",
                         "\\TAVRO-X.url"};
  std::vector<std::vector<uint8_t>> files;
  for (int i = 0; i < 6; ++i) {
    AddFile(i, paths[i]);
    files.push_back(Bytes(std::string("content of file ") + std::to_string(i)));
  }
  record_.SetShortcut(0, {"TAVRO-X", 0, 0, ""});
  record_.SetShortcut(1, {"TAVRO-X", 0, 1, ""});
  record_.SetShortcut(2, {"License", 1, 1, ""});
  record_.SetShortcut(3, {"Readme", 3, 1, "/page 2"});
  record_.SetShortcut(4, {"快捷名称", 0, 2, ""});  // beyond the count
  record_.SetInt(setup::field::kShortcutCount, 4);
  Install(files);

  EXPECT_EQ(view_.progress, (std::vector<int>{0, 16, 33, 50, 66, 83}));
  EXPECT_EQ(view_.steps, (std::vector<setup::InstallStep>{setup::InstallStep::kCopyingFiles,
                                                          setup::InstallStep::kRegistering,
                                                          setup::InstallStep::kCreatingShortcuts}));
  EXPECT_TRUE(view_.fileNameHidden);
  EXPECT_TRUE(view_.errors.empty());
  ASSERT_EQ(view_.fileNames.size(), 6u);
  EXPECT_EQ(view_.fileNames[2], "C:\\...\\默认.skin");  // the path shortened for the page

  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(ReadFileBytes(target_ + win::WideFromGbk(paths[i])), "content of file " + std::to_string(i));
  }
  const std::string gls = ReadFileBytes(target_ + L"\\G_ls.cx");
  EXPECT_EQ(gls, std::string(package_.setupIni.begin(), package_.setupIni.end()));

  const std::wstring vendor = L"Software\\TestVendor";
  const std::wstring product = vendor + L"\\TAVRO-X";
  EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, vendor, L"Site"), L"http://www.example.com/");
  EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, vendor, L"Author"), L"TestVendor");
  EXPECT_EQ(RegNumber(HKEY_LOCAL_MACHINE, product, L"Setup"), 1u);
  EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, product, L"Version"), L"V18.5");
  EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, product, L"Folder"), target_);
  EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, product, L"Date"), L"20040201");  // the record's, not today's
  EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, kUninstallKey, L"DisplayName"), L"TAVRO-X");
  EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, kUninstallKey, L"UninstallString"),
            L"\"" + target_ + L"\\uninstall.exe\"");

  EXPECT_EQ(Names(shell_.desktop), L"TAVRO-X.lnk");
  EXPECT_EQ(Names(group_), L"License.lnk|Readme.lnk|TAVRO-X.lnk|卸载TAVRO-X.lnk");
  const testing_support::Link readme = testing_support::ReadLink(group_ + L"\\Readme.lnk");
  EXPECT_EQ(readme.target, target_ + L"\\Readme.txt");
  EXPECT_EQ(readme.arguments, L"/page 2");
  EXPECT_EQ(readme.workingDirectory, target_ + L"\\");
  EXPECT_EQ(readme.iconPath, target_ + L"\\Readme.txt");
  EXPECT_EQ(readme.iconIndex, 0);
  EXPECT_EQ(testing_support::ReadLink(group_ + L"\\卸载TAVRO-X.lnk").target, target_ + L"\\uninstall.exe");
}

TEST_F(InstallEngineTest, TheUninstallEntryTellsTheSystemAndDeploymentToolsWhatTheyRead) {
  const std::wstring quoted = L"\"" + target_ + L"\\uninstall.exe\"";
  const struct {
    const char* name;
    std::function<void()> shape;
    std::vector<std::vector<uint8_t>> files;
    const wchar_t* publisher;
    std::wstring icon;
    DWORD kib;
    const wchar_t* site;  // URLInfoAbout; null: none written
  } cases[] = {
      {"a product with shortcuts",
       [&] {
         AddFile(0, "\\Readme.txt");
         AddFile(1, "\\TAVRO-X.exe");
         record_.SetShortcut(0, {"TAVRO-X", 1, 0, ""});
         record_.SetInt(setup::field::kShortcutCount, 1);
       },
       {std::vector<uint8_t>(1024, 'r'), std::vector<uint8_t>(1, 'x')}, L"TestVendor", target_ + L"\\TAVRO-X.exe,0",
       2, L"http://www.example.com/"},
      {"no author, no site, no shortcut, no file",
       [&] {
         record_.SetText(setup::field::kAuthorName, "");
         record_.SetText(setup::field::kVendorName, "青岚");
         record_.SetText(setup::field::kWebSite, "");
       },
       {}, L"青岚", target_ + L"\\uninstall.exe,0", 0, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    record_ = testing_support::SampleRecord();
    record_.SetText(setup::field::kInstallFolder, win::GbkFromWide(target_));
    c.shape();
    Install(c.files);
    EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, kUninstallKey, L"UninstallString"), quoted);
    EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, kUninstallKey, L"QuietUninstallString"), quoted + L" /S");
    EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, kUninstallKey, L"DisplayVersion"), L"V18.5");
    EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, kUninstallKey, L"Publisher"), c.publisher);
    EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, kUninstallKey, L"InstallLocation"), target_);
    EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, kUninstallKey, L"DisplayIcon"), c.icon);
    EXPECT_EQ(RegNumber(HKEY_LOCAL_MACHINE, kUninstallKey, L"EstimatedSize"), c.kib);
    EXPECT_EQ(RegNumber(HKEY_LOCAL_MACHINE, kUninstallKey, L"NoModify"), 1u);
    EXPECT_EQ(RegNumber(HKEY_LOCAL_MACHINE, kUninstallKey, L"NoRepair"), 1u);
    EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, kUninstallKey, L"URLInfoAbout"),
              c.site ? std::optional<std::wstring>(c.site) : std::nullopt);
    CleanRegistry();
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"Software\\青岚");
  }
}

TEST_F(InstallEngineTest, NoFilesStillWritesRecordRegistryAndUninstallShortcut) {
  Install({});
  EXPECT_TRUE(view_.progress.empty());
  EXPECT_TRUE(Exists(target_ + L"\\G_ls.cx"));
  EXPECT_EQ(RegNumber(HKEY_LOCAL_MACHINE, L"Software\\TestVendor\\TAVRO-X", L"Setup"), 1u);
  EXPECT_EQ(Names(shell_.desktop), L"");
  EXPECT_EQ(Names(group_), L"卸载TAVRO-X.lnk");
}

TEST_F(InstallEngineTest, WildcardEntriesAreSkippedWithoutATrace) {
  AddFile(0, "\\a.txt");
  AddFile(1, "\\sub\\*.txt");
  AddFile(2, "\\b.txt");
  AddFile(3, "\\empty.dat");
  Install({Bytes("a"), Bytes("wild"), Bytes("b"), {}});
  EXPECT_EQ(view_.progress, (std::vector<int>{0, 50, 75}));  // nothing for entry 1
  EXPECT_FALSE(Exists(target_ + L"\\sub"));
  EXPECT_EQ(ReadFileBytes(target_ + L"\\b.txt"), "b");
  EXPECT_TRUE(Exists(target_ + L"\\empty.dat"));
  EXPECT_EQ(ReadFileBytes(target_ + L"\\empty.dat"), "");
}

TEST_F(InstallEngineTest, ExistingFilesAreReplacedAndReadOnlyOnesReported) {
  AddFile(0, "\\old.txt");
  AddFile(1, "\\locked.txt");
  AddFile(2, "\\after.txt");
  testing_support::WriteFileBytes(target_ + L"\\old.txt", "old contents, longer than the new");
  testing_support::WriteFileBytes(target_ + L"\\locked.txt", "kept");
  SetFileAttributesW((target_ + L"\\locked.txt").c_str(), FILE_ATTRIBUTE_READONLY);
  record_.SetShortcut(0, {"Locked", 1, 1, ""});
  record_.SetInt(setup::field::kShortcutCount, 1);
  Install({Bytes("new"), Bytes("never written"), Bytes("after")});

  EXPECT_EQ(ReadFileBytes(target_ + L"\\old.txt"), "new");
  EXPECT_EQ(ReadFileBytes(target_ + L"\\locked.txt"), "kept");
  ASSERT_EQ(view_.errors.size(), 1u);
  EXPECT_EQ(view_.errors[0], win::GbkFromWide(target_ + L"\\locked.txt"));
  EXPECT_EQ(view_.progress, (std::vector<int>{0, 33, 66}));  // the run went on
  EXPECT_EQ(ReadFileBytes(target_ + L"\\after.txt"), "after");
  // The shortcut to the file that could not be written is made all the same.
  EXPECT_EQ(testing_support::ReadLink(group_ + L"\\Locked.lnk").target, target_ + L"\\locked.txt");
}

TEST_F(InstallEngineTest, EntriesWhoseFolderCannotBeMadeAreSkippedSilently) {
  struct Case {
    const char* what;
    const char* relPath;
    const wchar_t* inTheWay;  // a file planted where a folder must go
  } cases[] = {
      {"a file where the folder must be", "\\blocked\\in.txt", L"\\blocked"},
      {"a name no folder may have", "\\a|b\\in.txt", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.inTheWay) testing_support::WriteFileBytes(target_ + c.inTheWay, "planted");
    AddFile(0, "\\before.txt");
    AddFile(1, c.relPath);
    AddFile(2, "\\after.txt");
    record_.SetShortcut(0, {"Skipped", 1, 1, ""});
    record_.SetInt(setup::field::kShortcutCount, 1);
    view_ = RecordingView();
    Install({Bytes("before"), Bytes("never written"), Bytes("after")});

    EXPECT_EQ(view_.progress, (std::vector<int>{0, 66}));  // nothing for entry 1
    EXPECT_TRUE(view_.errors.empty());
    ASSERT_EQ(view_.fileNames.size(), 2u);
    EXPECT_EQ(view_.fileNames[1].find("in.txt"), std::string::npos) << view_.fileNames[1];
    EXPECT_FALSE(Exists(target_ + win::WideFromGbk(c.relPath)));
    if (c.inTheWay) {
      EXPECT_EQ(ReadFileBytes(target_ + c.inTheWay), "planted");
    }
    EXPECT_EQ(ReadFileBytes(target_ + L"\\after.txt"), "after");
    // The shortcut to the skipped file is still made.
    EXPECT_TRUE(Exists(group_ + L"\\Skipped.lnk"));
  }
}

TEST_F(InstallEngineTest, ShortcutsInTableOrderProgramsMenuBeforeDesktop) {
  AddFile(0, "\\TAVRO-X.exe");
  record_.SetShortcut(0, {"Both", 0, 2, ""});
  record_.SetShortcut(1, {"Desktop", 0, 0, ""});
  record_.SetShortcut(2, {"Menu", 0, 1, ""});
  record_.SetInt(setup::field::kShortcutCount, 3);
  // The desktop is the Programs folder itself: one watch sees the group
  // folder appear (the first Programs-menu shortcut under way) and the
  // desktop's links, in the order they come.
  testing_support::MoveShellFolders(shell_.programs, shell_.programs);
  CreationOrder order(shell_.programs);
  Install({Bytes("program")});
  EXPECT_EQ(order.Wait(3), (std::vector<std::wstring>{L"TAVRO-X", L"Both.lnk", L"Desktop.lnk"}));
  EXPECT_EQ(Names(group_), L"Both.lnk|Menu.lnk|卸载TAVRO-X.lnk");
}

TEST_F(InstallEngineTest, GbkNamesBecomeTheRightUnicodeNames) {
  AddFile(0, "\\文档\\说明 书.txt");
  record_.SetText(setup::field::kProductName, "青岚星");
  record_.SetShortcut(0, {"运行 青岚星", 0, 2, ""});
  record_.SetInt(setup::field::kShortcutCount, 1);
  Install({Bytes("说明")});
  EXPECT_EQ(ReadFileBytes(target_ + L"\\文档\\说明 书.txt"), "说明");
  EXPECT_EQ(Names(shell_.programs + L"\\青岚星"), L"卸载青岚星.lnk|运行 青岚星.lnk");
  EXPECT_EQ(Names(shell_.desktop), L"运行 青岚星.lnk");
  EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE,
                          L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\青岚星", L"DisplayName"),
            L"青岚星");
  RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\青岚星");
}

TEST_F(InstallEngineTest, ExtraRegistryValuesEachFromTheirOwnRoot) {
  const setup::SetupRegValueEntry entries[] = {
      {"Flag", 0, "\\Software\\TestExtra\\A", 0, 1, "", 0},
      {"Dropped", 0, "\\Software\\TestExtra\\Locked", 1, 0, "lost", 0},  // cannot be opened
      {"Name", 1, "\\Software\\TestExtra\\B", 1, 0, "青岚星", 0},
      {"Count", 0, "Software\\TestExtra\\C", 2, 0, "", -7},  // no backslash: still from the root
      {"Nothing", 0, "\\Software\\TestExtra\\D", 3, 0, "", 0},
      {"Bad", 0, "\\Software\\TestExtra\\E", 2, 0, "", 1},
  };
  for (int i = 0; i < 6; ++i) record_.SetRegValue(i, entries[i]);
  record_.SetInt(setup::field::kRegValueCount, 5);  // the sixth is beyond the count
  LockKey(L"Software\\TestExtra\\Locked");
  Install({});
  EXPECT_EQ(RegNumber(HKEY_LOCAL_MACHINE, L"Software\\TestExtra\\A", L"Flag"), 1u);
  EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, L"Software\\TestExtra\\Locked", L"Dropped"), std::nullopt);
  EXPECT_EQ(RegText(HKEY_CURRENT_USER, L"Software\\TestExtra\\B", L"Name"), L"青岚星");
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, L"Software\\TestExtra\\B"));
  EXPECT_EQ(RegNumber(HKEY_LOCAL_MACHINE, L"Software\\TestExtra\\C", L"Count"), static_cast<DWORD>(-7));
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, L"Software\\TestExtra\\D"));
  EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, L"Software\\TestExtra\\D", L"Nothing"), std::nullopt);
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, L"Software\\TestExtra\\E"));
}

// What a log of the run is made of: each file written, skipped or failed
// (with its reason, and whether its notice was shown), each value, each
// shortcut file.
TEST_F(InstallEngineTest, TheViewHearsOfEveryItemOfTheRun) {
  AddFile(0, "\\a.txt");
  AddFile(1, "\\locked.txt");
  AddFile(2, "\\blocked\\in.txt");
  AddFile(3, "\\*.tmp");
  testing_support::WriteFileBytes(target_ + L"\\locked.txt", "kept");
  SetFileAttributesW((target_ + L"\\locked.txt").c_str(), FILE_ATTRIBUTE_READONLY);
  testing_support::WriteFileBytes(target_ + L"\\blocked", "a file where the folder must be");
  record_.SetShortcut(0, {"A", 0, 1, ""});
  record_.SetInt(setup::field::kShortcutCount, 1);
  record_.SetRegValue(0, {"Flag", 0, "\\Software\\TestExtra\\A", 0, 1, "", 0});
  record_.SetRegValue(1, {"Dropped", 0, "\\Software\\TestExtra\\Locked", 1, 0, "lost", 0});
  record_.SetInt(setup::field::kRegValueCount, 2);
  LockKey(L"Software\\TestExtra\\Locked");
  Install({Bytes("a"), Bytes("never written"), Bytes("in"), Bytes("tmp")});

  const std::string target = win::Utf8FromWide(target_);
  const std::vector<std::string>& items = view_.items;
  const auto has = [&](const std::string& item) { return std::find(items.begin(), items.end(), item) != items.end(); };
  const auto hasPrefix = [&](const std::string& prefix) {
    return std::any_of(items.begin(), items.end(), [&](const std::string& i) { return i.rfind(prefix, 0) == 0; });
  };
  std::string all;
  for (const std::string& item : items) all += "  " + item + "\n";
  SCOPED_TRACE("the view heard:\n" + all);
  EXPECT_TRUE(has("written " + target + "\\a.txt"));
  EXPECT_TRUE(hasPrefix("failed, noticed " + target + "\\locked.txt: "));
  EXPECT_NE(all.find(Reason(ERROR_ACCESS_DENIED)), std::string::npos);
  EXPECT_EQ(view_.errors.size(), 1u);  // the folder that cannot be made shows no notice
  EXPECT_TRUE(hasPrefix("failed " + target + "\\blocked\\in.txt: "));
  EXPECT_TRUE(has("skipped " + target + "\\*.tmp"));
  EXPECT_TRUE(has("written " + target + "\\G_ls.cx"));
  EXPECT_TRUE(has("value HKLM" + win::Utf8FromGbk(setup::ProductKeyPath(record_)) + " [Setup] = 1"));
  EXPECT_TRUE(has("value HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\TAVRO-X [QuietUninstallString] = \"" +
                  target + "\\uninstall.exe\" /S"));
  EXPECT_TRUE(has("value HKLM\\Software\\TestExtra\\A [Flag] = 1"));
  EXPECT_TRUE(hasPrefix("value failed HKLM\\Software\\TestExtra\\Locked [Dropped]: "));
  EXPECT_TRUE(has("shortcut " + win::Utf8FromWide(group_) + "\\A.lnk -> " + target + "\\a.txt"));
  EXPECT_TRUE(has("shortcut " + win::Utf8FromWide(group_ + L"\\卸载TAVRO-X.lnk") + " -> " + target + "\\uninstall.exe"));
}

TEST_F(InstallEngineTest, DamagedRecordNeverReadsOutsideThePayload) {
  // Accepted by the user at start-up: one file reaching past the payload,
  // one shortcut to a file beyond the table.
  setup::SetupConfig c = record_;
  c.SetFile(0, {"\\good.txt", 0, 1, 0, 4});
  c.SetFile(1, {"\\past.txt", 0, 1, 2, 100});
  c.SetInt(setup::field::kFileCount, 2);
  c.SetShortcut(0, {"Good", 0, 1, ""});
  c.SetShortcut(1, {"Beyond", 7, 1, ""});
  c.SetInt(setup::field::kShortcutCount, 2);
  Run(setup::FramePackage(c, Bytes("good")));
  EXPECT_EQ(ReadFileBytes(target_ + L"\\good.txt"), "good");
  EXPECT_FALSE(Exists(target_ + L"\\past.txt"));
  ASSERT_EQ(view_.errors.size(), 1u);
  EXPECT_NE(view_.errors[0].find("past.txt"), std::string::npos);
  EXPECT_EQ(Names(group_), L"Good.lnk|卸载TAVRO-X.lnk");
}

TEST_F(InstallEngineTest, APathLeavingTheFolderIsNeverWrittenEvenWhenTheUserGoesOn) {
  // A damaged package the user chose to install anyway: each entry that
  // climbs out is reported as a file that could not be written, and neither
  // it nor a folder of it is made; the rest installs.
  const std::wstring outside = scratch_.path() + L"\\outside";
  AddFile(0, "\\a.txt");
  AddFile(1, "\\..\\outside\\up.txt");
  AddFile(2, "\\sub/../../outside/slash.txt");
  AddFile(3, "\\ . \\blank.txt");
  AddFile(4, "\\b.txt");
  record_.SetShortcut(0, {"Up", 1, 1, ""});
  record_.SetInt(setup::field::kShortcutCount, 1);
  Install({Bytes("a"), Bytes("up"), Bytes("slash"), Bytes("blank"), Bytes("b")});

  EXPECT_FALSE(Exists(outside));
  EXPECT_FALSE(Exists(scratch_.path() + L"\\blank.txt"));
  EXPECT_FALSE(Exists(target_ + L"\\blank.txt"));
  EXPECT_FALSE(Exists(target_ + L"\\sub"));
  EXPECT_EQ(ReadFileBytes(target_ + L"\\a.txt"), "a");
  EXPECT_EQ(ReadFileBytes(target_ + L"\\b.txt"), "b");
  const std::string target = win::GbkFromWide(target_);
  EXPECT_EQ(view_.errors, (std::vector<std::string>{target + "\\..\\outside\\up.txt",
                                                    target + "\\sub/../../outside/slash.txt",
                                                    target + "\\ . \\blank.txt"}));
  EXPECT_EQ(view_.progress, (std::vector<int>{0, 20, 40, 60, 80}));
  const std::string failed = "failed, noticed " + win::Utf8FromWide(target_) + "\\..\\outside\\up.txt: outside the install folder";
  EXPECT_NE(std::find(view_.items.begin(), view_.items.end(), failed), view_.items.end());
  // A shortcut to it points where the record says, as to any file not written.
  EXPECT_EQ(Names(group_), L"Up.lnk|卸载TAVRO-X.lnk");
}

// The product key holds the digest of the "G_ls.cx" bytes written: the
// record is bound to a value only administrators can write.
TEST_F(InstallEngineTest, TheProductKeyHoldsTheRecordsDigest) {
  AddFile(0, "\\a.txt");
  Install({Bytes("a")});
  const std::string written = ReadFileBytes(target_ + L"\\G_ls.cx");
  const std::string digest =
      setup::HexText(setup::Sha256Of({reinterpret_cast<const uint8_t*>(written.data()), written.size()}));
  EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, L"Software\\TestVendor\\TAVRO-X", L"RecordSha256"),
            std::optional<std::wstring>(win::WideFromUtf8(digest)));
}

// A caption or group that is no plain file name would put the shortcut
// file outside its folder: none is saved; the rest are.
TEST_F(InstallEngineTest, ShortcutsWhoseNamesClimbOutAreNotSaved) {
  AddFile(0, "\\app.exe");
  record_.SetShortcut(0, {"..\\..\\x", 0, 2, ""});
  record_.SetShortcut(1, {"a/../../y", 0, 1, ""});
  record_.SetShortcut(2, {"App", 0, 2, ""});
  record_.SetInt(setup::field::kShortcutCount, 3);
  Install({Bytes("app")});
  EXPECT_EQ(Names(shell_.desktop), L"App.lnk");
  EXPECT_EQ(Names(group_), L"App.lnk|卸载TAVRO-X.lnk");
  EXPECT_EQ(Names(scratch_.path()), L"安装 目标|桌面|程序");
  const std::string none = "shortcut  -> " + win::Utf8FromWide(target_) + "\\app.exe";
  EXPECT_EQ(std::count(view_.items.begin(), view_.items.end(), none), 3);

  // A product name that is no group name (one that climbs out, one below
  // another group, one no folder may have): nothing in any group, the
  // desktop's stay, the run goes on.
  for (const char* name : {"..", "A/B", "TAVRO|X"}) {
    SCOPED_TRACE(name);
    CleanRegistry();
    SetCurrentDirectoryW(scratch_.path().c_str());  // the engine left the process in the group folder
    testing_support::RemoveTree(shell_.desktop);
    testing_support::RemoveTree(shell_.programs);
    CreateDirectoryW(shell_.desktop.c_str(), nullptr);
    CreateDirectoryW(shell_.programs.c_str(), nullptr);
    record_.SetText(setup::field::kProductName, name);
    view_ = RecordingView();
    Install({Bytes("app")});
    EXPECT_EQ(Names(shell_.desktop), L"App.lnk");
    EXPECT_EQ(Names(shell_.programs), L"");
    EXPECT_EQ(Names(scratch_.path()), L"安装 目标|桌面|程序");
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, (L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + win::WideFromGbk(name)).c_str());
  }
}

// A link that a user planted among the folders of an earlier installation
// (the folder was theirs to write): no file is written through it.
TEST_F(InstallEngineTest, NoFileIsWrittenThroughALink) {
  const std::wstring elsewhere = scratch_.path() + L"\\elsewhere";
  ASSERT_TRUE(CreateDirectoryW(elsewhere.c_str(), nullptr));
  testing_support::WriteFileBytes(elsewhere + L"\\a.skin", "the user's");
  testing_support::MakeFolderLink(target_ + L"\\Skins", elsewhere);
  AddFile(0, "\\Skins\\a.skin");
  AddFile(1, "\\Skins\\deeper\\b.skin");
  AddFile(2, "\\c.txt");
  Install({Bytes("skin"), Bytes("b"), Bytes("c")});
  EXPECT_EQ(ReadFileBytes(elsewhere + L"\\a.skin"), "the user's");
  EXPECT_EQ(Names(elsewhere), L"a.skin");
  EXPECT_EQ(ReadFileBytes(target_ + L"\\c.txt"), "c");
  const std::string target = win::GbkFromWide(target_);
  EXPECT_EQ(view_.errors, (std::vector<std::string>{target + "\\Skins\\a.skin",
                                                    target + "\\Skins\\deeper\\b.skin"}));
  const std::string failed =
      "failed, noticed " + win::Utf8FromWide(target_) + "\\Skins\\a.skin: a folder on its way is a link";
  EXPECT_NE(std::find(view_.items.begin(), view_.items.end(), failed), view_.items.end());
}

// Nor can one be planted while the files of a folder are written: the
// folders on their way cannot be renamed or removed meanwhile.
TEST_F(InstallEngineTest, NoFolderOnTheWayCanBeSwappedForALinkWhileItsFilesAreWritten) {
  const std::wstring elsewhere = scratch_.path() + L"\\elsewhere";
  ASSERT_TRUE(CreateDirectoryW(elsewhere.c_str(), nullptr));
  AddFile(0, "\\Skins\\a.skin");
  AddFile(1, "\\Skins\\b.skin");
  std::vector<DWORD> refusals;
  view_.afterFileWritten = [&](const std::string& path) {
    if (path.find("\\Skins\\") == std::string::npos) return;  // the record file comes after the file phase
    for (const std::wstring& folder : {target_ + L"\\Skins", target_}) {
      const std::wstring aside = folder + L".aside";
      if (MoveFileW(folder.c_str(), aside.c_str())) {
        testing_support::MakeFolderLink(folder, elsewhere);
        refusals.push_back(ERROR_SUCCESS);
      } else {
        refusals.push_back(GetLastError());
      }
    }
  };
  Install({Bytes("a"), Bytes("b")});
  view_.afterFileWritten = nullptr;
  ASSERT_EQ(refusals.size(), 4u);  // after each of the two files
  for (const DWORD refusal : refusals) EXPECT_NE(refusal, static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(Names(elsewhere), L"");
  EXPECT_EQ(ReadFileBytes(target_ + L"\\Skins\\b.skin"), "b");
  EXPECT_TRUE(view_.errors.empty());
}

TEST_F(InstallEngineTest, ErrorsThatEndTheRunEscape) {
  // "G_ls.cx" cannot be written: the registry is never reached.
  ASSERT_TRUE(CreateDirectoryW((target_ + L"\\G_ls.cx").c_str(), nullptr));
  EXPECT_THROW(Install({}), setup::Error);
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, L"Software\\TestVendor"));
  RemoveDirectoryW((target_ + L"\\G_ls.cx").c_str());
}

TEST_F(InstallEngineTest, AProductKeyThatCannotBeOpenedEndsTheRunWithItsReason) {
  const std::wstring vendor = L"Software\\TestVendor";
  struct Case {
    const char* what;
    std::function<void()> prepare;
    const char* key;  // as the message names it
    DWORD reason;
    bool vendorWritten, productWritten;
  } cases[] = {
      {"vendor key locked", [&] { LockKey(vendor); }, "\"\\Software\\TestVendor\"", ERROR_ACCESS_DENIED, false, false},
      {"product key below a volatile vendor key",
       [&] {
         HKEY k = nullptr;
         ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, vendor.c_str(), 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS,
                                   nullptr, &k, nullptr),
                   ERROR_SUCCESS);
         RegCloseKey(k);
       },
       "\"\\Software\\TestVendor\\TAVRO-X\"", ERROR_CHILD_MUST_BE_VOLATILE, true, false},
      {"uninstall entry locked", [&] { LockKey(kUninstallKey); },
       "\"\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\TAVRO-X\"", ERROR_ACCESS_DENIED, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CleanRegistry();
    c.prepare();
    view_ = RecordingView();
    try {
      Install({});
      ADD_FAILURE() << "no error";
    } catch (const setup::Error& e) {
      const std::string text = e.what();
      EXPECT_NE(text.find(c.key), std::string::npos) << text;
      EXPECT_NE(text.find(Reason(c.reason)), std::string::npos) << text;
      EXPECT_EQ(text.find(Reason(ERROR_INVALID_HANDLE)), std::string::npos) << text;
    }
    EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, vendor, L"Site").has_value(), c.vendorWritten);
    EXPECT_EQ(RegNumber(HKEY_LOCAL_MACHINE, vendor + L"\\TAVRO-X", L"Setup") == 1u, c.productWritten);
    EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, kUninstallKey, L"DisplayName"), std::nullopt);
    EXPECT_EQ(Names(group_), L"");  // the run ended before the shortcuts
  }
}

// A product beyond the fixed tables, its payload a zlib stream decoded in
// blocks straight into the files: every byte right, the files that share
// an earlier file's bytes (before the decoder's position) too, and a file
// whose bytes the decoder passed without a file written whole with them.
TEST_F(InstallEngineTest, AStreamedProductOfMoreThan256FilesComesOutWhole) {
  std::string payload;
  std::vector<setup::ProductFile> files;
  std::vector<std::string> expected;
  for (int i = 0; i < 300; ++i) {
    // Some files larger than the engine's block of 1 MiB.
    const std::string bytes = i % 100 == 7 ? std::string(1536 * 1024 + i, static_cast<char>('a' + i % 26))
                                           : "file " + std::to_string(i) + "\r\n";
    files.push_back({"\\d" + std::to_string(i % 7) + "\\f" + std::to_string(i) + ".txt", 0, 1,
                     static_cast<int64_t>(payload.size()), static_cast<int64_t>(bytes.size())});
    expected.push_back(bytes);
    payload += bytes;
  }
  // Files 300 and 301 share file 107's bytes (written whole: copied) and a
  // stretch inside file 5 and 6 (none written whole with it: decoded again).
  files.push_back({"\\copy.txt", 0, 1, files[107].offset, files[107].size});
  expected.push_back(expected[107]);
  files.push_back({"\\inside.txt", 0, 1, files[5].offset + 2, 5});
  expected.push_back(payload.substr(static_cast<size_t>(files[5].offset) + 2, 5));

  setup::ProductRecord record(record_);
  record.SetFiles(files);
  uLongf stored = compressBound(static_cast<uLong>(payload.size()));
  std::vector<uint8_t> body(stored);
  ASSERT_EQ(compress2(body.data(), &stored, reinterpret_cast<const Bytef*>(payload.data()),
                      static_cast<uLong>(payload.size()), 6),
            Z_OK);
  body.resize(stored);
  const setup::Payload streamed{std::make_shared<setup::MemoryBytes>(body), setup::PayloadCodec::kZlib, payload.size(),
                                std::nullopt};
  setup::InstallFiles({record, streamed, {}}, view_);

  EXPECT_EQ(view_.errors, std::vector<std::string>{});
  for (size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(files[i].relPath);
    EXPECT_TRUE(ReadFileBytes(target_ + win::WideFromGbk(files[i].relPath)) == expected[i]);
  }
  EXPECT_EQ(view_.progress.back(), 99);
}

}  // namespace
