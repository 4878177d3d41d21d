// The uninstaller's removal against a product that the installation engine
// really installed (files, "G_ls.cx", keys, extra values, shortcuts) in the
// test prefix: what goes, what stays and why, case by case.
#include "uninstall/uninstall_run_win.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "package/package_builder.h"
#include "package/record.h"
#include "tests/support/crafted_installer.h"
#include "tests/support/probes.h"
#include "tests/support/process.h"
#include "tests/support/quiet_install.h"
#include "tests/support/shell_checks.h"
#include "tests/support/test_paths.h"
#include "win/handles.h"
#include "win/text.h"

namespace {

using testing_support::Bytes;
using testing_support::ClearPendingRemovals;
using testing_support::KeyExists;
using testing_support::MoveShellFoldersInto;
using testing_support::PendingRemovals;
using testing_support::Process;
using testing_support::ScratchFolder;
using testing_support::ShellFolders;
using testing_support::ValueExists;

constexpr DWORD kWaitMs = 30000;

std::vector<uint8_t> FileBytes(const std::wstring& path) { return Bytes(testing_support::ReadFileBytes(path)); }

// What the removal showed.
struct RecordingView : setup::RemovalView {
  std::vector<std::string> items;
  std::vector<int> progress;
  void ShowItem(const std::string& text) override { items.push_back(text); }
  void SetProgress(int position) override { progress.push_back(position); }
};

// A program started from a file of the test's choosing (the stand-in,
// which waits until it is ended), once the process list shows it: a walk
// over the list sees it only from then on.
std::unique_ptr<Process> StartProgram(const std::wstring& exe) {
  auto program = std::make_unique<Process>(Process::Start(exe));
  const std::wstring name = exe.substr(exe.rfind(L'\\') + 1);
  EXPECT_EQ(testing_support::WaitUntilListed(*program, name, kWaitMs), name);
  return program;
}

class RemovalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(com_.ok());
    for (const auto& f : {target_, elsewhere_}) CreateDirectoryW(f.c_str(), nullptr);
    CleanRegistry();
    MakeExtraKeys();
    record_.SetText(setup::field::kInstallFolder, win::GbkFromWide(target_));
    // The demo's shape: a program (the stand-in, so that it can run), files
    // in a subfolder, the uninstaller; shortcuts in every place; extra values
    // below the product key, elsewhere under both roots, and a key alone.
    const char* paths[] = {"\\TAVRO-X.exe", "\\Readme.txt", "\\Skins\\Blue\\a.skin", "\\uninstall.exe"};
    for (int i = 0; i < 4; ++i) record_.SetFile(i, {paths[i], 0, 1, 0, 0});
    files_ = {FileBytes(testing_support::ProgramFromEnvironment(L"TEST_STAND_IN")), Bytes("readme"), Bytes("skin"),
              Bytes("uninstaller")};
    record_.SetShortcut(0, {"TAVRO-X", 0, 0, ""});
    record_.SetShortcut(1, {"TAVRO-X", 0, 1, ""});
    record_.SetShortcut(2, {"Readme", 1, 2, ""});
    record_.SetInt(setup::field::kShortcutCount, 3);
    record_.SetRegValue(0, {"Flag", 0, "\\Software\\TestVendor\\TAVRO-X\\Options", 0, 1, "", 0});
    record_.SetRegValue(1, {"Name", 1, "\\Software\\TestExtra\\B", 1, 0, "青岚星", 0});
    record_.SetRegValue(2, {"Count", 0, "\\Software\\TestExtra\\C", 2, 0, "", 7});
    record_.SetRegValue(3, {"Nothing", 0, "\\Software\\TestExtra\\D", 3, 0, "", 0});
    record_.SetInt(setup::field::kRegValueCount, 4);
  }

  void TearDown() override {
    CleanRegistry();
    ClearPendingRemovals();
  }

  static void CleanRegistry() {
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"Software\\TestVendor");
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\TAVRO-X");
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\TestExtra");
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"Software\\TestExtra");
  }

  // The extra values' keys outside the product key, there before the
  // installation: they are not the product's to remove.
  static void MakeExtraKeys() {
    for (const auto& [root, key] : {std::pair{HKEY_CURRENT_USER, L"Software\\TestExtra\\B"},
                                    std::pair{HKEY_LOCAL_MACHINE, L"Software\\TestExtra\\C"},
                                    std::pair{HKEY_LOCAL_MACHINE, L"Software\\TestExtra\\D"}}) {
      HKEY made = nullptr;
      ASSERT_EQ(RegCreateKeyExW(root, key, 0, nullptr, 0, KEY_WRITE, nullptr, &made, nullptr), ERROR_SUCCESS);
      RegCloseKey(made);
    }
  }

  void Install() {
    testing_support::InstallQuietly(setup::BuildPackage(record_, files_));
  }

  // What the uninstaller in the install folder removes, as the program does
  // it but for its own file.
  setup::RemovalResult Remove() {
    const setup::ProductLookup lookup = setup::FindInstalledProduct(target_ + L"\\uninstall.exe");
    EXPECT_TRUE(lookup.product) << (lookup.problem ? lookup.problem : "");
    if (!lookup.product) return {};
    return setup::RemoveProduct(*lookup.product, view_);
  }

  // What of the product is on the machine, one line each, sorted: the install
  // folder's content, the shortcuts, the keys and values of the record.
  std::vector<std::wstring> Traces() const {
    std::vector<std::wstring> traces;
    const std::function<void(const std::wstring&)> walk = [&](const std::wstring& sub) {
      for (const testing_support::FolderEntry& entry : testing_support::FolderEntries(target_ + sub)) {
        traces.push_back(sub + L"\\" + entry.name);
        if (entry.IsFolder()) walk(sub + L"\\" + entry.name);
      }
    };
    walk(L"");
    if (!testing_support::Exists(target_)) traces.push_back(L"<no install folder>");
    for (const auto& [folder, tag] :
         {std::pair{shell_.desktop, L"desktop:"}, std::pair{shell_.programs, L"programs:"}}) {
      if (const std::wstring names = testing_support::Names(folder); !names.empty()) traces.push_back(tag + names);
    }
    const struct {
      HKEY root;
      const wchar_t* key;
      const wchar_t* value;  // null: the key itself
      const wchar_t* trace;
    } registry[] = {
        {HKEY_LOCAL_MACHINE, L"Software\\TestVendor", nullptr, L"vendor key"},
        {HKEY_LOCAL_MACHINE, L"Software\\TestVendor", L"Site", L"vendor Site"},
        {HKEY_LOCAL_MACHINE, L"Software\\TestVendor\\TAVRO-X", nullptr, L"product key"},
        {HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\TAVRO-X", nullptr,
         L"uninstall entry"},
        {HKEY_CURRENT_USER, L"Software\\TestExtra\\B", nullptr, L"HKCU key B"},
        {HKEY_CURRENT_USER, L"Software\\TestExtra\\B", L"Name", L"HKCU value B Name"},
        {HKEY_LOCAL_MACHINE, L"Software\\TestExtra\\C", nullptr, L"HKLM key C"},
        {HKEY_LOCAL_MACHINE, L"Software\\TestExtra\\C", L"Count", L"HKLM value C Count"},
        {HKEY_LOCAL_MACHINE, L"Software\\TestExtra\\D", nullptr, L"HKLM key D"},
    };
    for (const auto& r : registry) {
      if (r.value ? ValueExists(r.root, r.key, r.value) : KeyExists(r.root, r.key)) traces.push_back(r.trace);
    }
    std::sort(traces.begin(), traces.end());
    return traces;
  }

  std::string Path(const std::wstring& sub) const { return win::GbkFromWide(target_ + sub); }

  win::ComInit com_;
  ScratchFolder scratch_{L"uninstall"};
  const ShellFolders shell_ = MoveShellFoldersInto(scratch_.path(), L"桌面", L"程序");
  const std::wstring target_ = scratch_.path() + L"\\安装 目标";
  const std::wstring elsewhere_ = scratch_.path() + L"\\elsewhere";
  setup::SetupConfig record_ = testing_support::SampleRecord();
  std::vector<std::vector<uint8_t>> files_;
  RecordingView view_;
};

// What the removal always leaves: its own file, for the self-removal, and
// the keys of extra values that lie outside the product key and were there
// before the installation (MakeExtraKeys), one of them a key the record
// names without a value.
const std::vector<std::wstring> kAlwaysStays = {L"HKCU key B", L"HKLM key C", L"HKLM key D", L"\\uninstall.exe"};

std::vector<std::wstring> AlwaysAnd(std::vector<std::wstring> more) {
  more.insert(more.end(), kAlwaysStays.begin(), kAlwaysStays.end());
  std::sort(more.begin(), more.end());
  return more;
}

TEST_F(RemovalTest, RemovesWhatTheInstallationMadeAndListsWhatStays) {
  struct Case {
    const char* name;
    std::function<void()> shape;    // the record, before the installation
    std::function<void()> prepare;  // the machine, after it
    std::vector<std::wstring> traces;
    std::function<std::vector<std::string>()> stays;
    bool folderGoesAtRestart;
  };
  std::unique_ptr<Process> running, updater, bystander;
  win::UniqueFile held;
  const std::vector<Case> cases = {
      {"the product as installed", [] {}, [] {}, kAlwaysStays, [] { return std::vector<std::string>{}; }, true},
      {"the product running, and the updater running elsewhere", [] {},
       [&] {
         running = StartProgram(target_ + L"\\TAVRO-X.exe");
         const std::wstring standIn = testing_support::ProgramFromEnvironment(L"TEST_STAND_IN");
         CopyFileW(standIn.c_str(), (elsewhere_ + L"\\KMN-D-Up.exe").c_str(), FALSE);
         CopyFileW(standIn.c_str(), (elsewhere_ + L"\\bystander.exe").c_str(), FALSE);
         updater = StartProgram(elsewhere_ + L"\\KMN-D-Up.exe");
         bystander = StartProgram(elsewhere_ + L"\\bystander.exe");
       },
       kAlwaysStays, [] { return std::vector<std::string>{}; }, true},
      {"a read-only file of the product", [] {},
       [&] { SetFileAttributesW((target_ + L"\\Readme.txt").c_str(), FILE_ATTRIBUTE_READONLY); }, kAlwaysStays,
       [] { return std::vector<std::string>{}; }, true},
      {"a user file beside the product's", [] {},
       [&] { testing_support::WriteFileBytes(target_ + L"\\Skins\\我的.skin", "mine"); },
       AlwaysAnd({L"\\Skins", L"\\Skins\\我的.skin"}),
       [&] { return std::vector<std::string>{Path(L"\\Skins\\我的.skin")}; }, false},
      {"another product of the vendor", [] {},
       [] { RegSetKeyValueW(HKEY_LOCAL_MACHINE, L"Software\\TestVendor\\Other", L"Setup", REG_SZ, L"1", 4); },
       AlwaysAnd({L"vendor Site", L"vendor key"}), [] { return std::vector<std::string>{}; }, true},
      {"a file in use, in a subfolder", [] {},
       [&] {
         held.reset(CreateFileW((target_ + L"\\Skins\\Blue\\a.skin").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, 0, nullptr));
         ASSERT_TRUE(held);
       },
       AlwaysAnd({L"\\Skins", L"\\Skins\\Blue", L"\\Skins\\Blue\\a.skin"}),
       [&] {
         return std::vector<std::string>{Path(L"\\Skins\\Blue\\a.skin") + setup::kAtRestartNote,
                                         Path(L"\\Skins\\Blue") + setup::kAtRestartNote,
                                         Path(L"\\Skins") + setup::kAtRestartNote};
       },
       true},
      {"no shortcuts but the uninstall one", [&] { record_.SetInt(setup::field::kShortcutCount, 0); }, [] {},
       kAlwaysStays, [] { return std::vector<std::string>{}; }, true},
      // Last: the keys are not made again for the cases after it.
      {"the extra values' keys made by the installation go with it, when empty",
       [] {
         RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\TestExtra");
         RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"Software\\TestExtra");
       },
       [] {}, {L"\\uninstall.exe"}, [] { return std::vector<std::string>{}; }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const setup::SetupConfig original = record_;
    c.shape();
    Install();
    record_ = original;
    c.prepare();
    view_ = RecordingView();
    const setup::RemovalResult result = Remove();
    held.reset();

    EXPECT_EQ(Traces(), c.traces);
    EXPECT_EQ(result.stays, c.stays());
    EXPECT_EQ(result.folderGoesAtRestart, c.folderGoesAtRestart);
    ASSERT_FALSE(view_.progress.empty());
    EXPECT_EQ(view_.progress.back(), 100);
    EXPECT_TRUE(std::is_sorted(view_.progress.begin(), view_.progress.end()));
    if (running) {
      EXPECT_EQ(running->WaitForExit(kWaitMs), 0xFFFFFFFFu);  // ended, then its file removed
      EXPECT_EQ(updater->WaitForExit(kWaitMs), 0xFFFFFFFFu);
      EXPECT_EQ(WaitForSingleObject(bystander->handle(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
      running.reset();
      updater.reset();
      bystander.reset();
    }
    // Removals left for the restart are the system's to do: the file and
    // its folders, in that order.
    const std::wstring pending = PendingRemovals();
    if (c.stays().empty() || c.stays()[0].find(setup::kAtRestartNote) == std::string::npos) {
      EXPECT_EQ(pending, L"");
    } else {
      EXPECT_NE(pending.find(L"\\Skins\\Blue\\a.skin||\\??\\" + target_ + L"\\Skins\\Blue||\\??\\" + target_ +
                             L"\\Skins||"),
                std::wstring::npos)
          << win::Utf8FromWide(pending);
    }

    testing_support::RemoveTree(target_);
    CreateDirectoryW(target_.c_str(), nullptr);
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"Software\\TestVendor");
    ClearPendingRemovals();
  }
  // The keys above them, which the last installation made too.
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, L"Software\\TestExtra"));
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, L"Software\\TestExtra"));
}

// The record the uninstaller acts on is the one the installation wrote:
// the product key (which only administrators write) holds its digest.
TEST_F(RemovalTest, OnlyARecordBoundToTheProductKeyIsTrusted) {
  Install();
  const std::wstring record = target_ + L"\\G_ls.cx";
  const std::wstring productKey = L"Software\\TestVendor\\TAVRO-X";
  const std::string saved = testing_support::ReadFileBytes(record);
  // A record as sound as the installed one, but another (the records that
  // climb out are refused as damaged before this: tests/e2e/uninstaller_test).
  setup::SetupConfig crafted = setup::ReadRecord(FileBytes(record)).config;
  crafted.SetText(setup::field::kVersionText, "V99");
  const std::vector<uint8_t> craftedBytes = setup::FrameRecord(crafted);
  const struct {
    const char* name;
    std::function<void()> change;
    bool bound;
  } cases[] = {
      {"as installed", [] {}, true},
      {"the digest in upper case", [&] {
         std::wstring digest(64, L'\0');
         DWORD size = static_cast<DWORD>((digest.size() + 1) * sizeof(wchar_t));
         RegGetValueW(HKEY_LOCAL_MACHINE, productKey.c_str(), L"RecordSha256", RRF_RT_REG_SZ, nullptr, digest.data(), &size);
         digest.resize(64);
         for (wchar_t& c : digest) c = static_cast<wchar_t>(towupper(c));
         RegSetKeyValueW(HKEY_LOCAL_MACHINE, productKey.c_str(), L"RecordSha256", REG_SZ, digest.c_str(), 65 * sizeof(wchar_t));
       },
       true},
      {"rewritten by someone", [&] {
         testing_support::WriteFileBytes(record, std::string(craftedBytes.begin(), craftedBytes.end()));
       },
       false},
      {"the digest missing", [&] { RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, productKey.c_str(), L"RecordSha256"); }, false},
      {"the digest not a text", [&] {
         const DWORD number = 1;
         RegSetKeyValueW(HKEY_LOCAL_MACHINE, productKey.c_str(), L"RecordSha256", REG_DWORD, &number, sizeof(number));
       },
       false},
      {"the product key gone", [&] { RegDeleteTreeW(HKEY_LOCAL_MACHINE, productKey.c_str()); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Install();
    c.change();
    const setup::ProductLookup lookup = setup::FindInstalledProduct(target_ + L"\\uninstall.exe");
    ASSERT_TRUE(lookup.product);
    EXPECT_EQ(setup::RecordIsBound(*lookup.product), c.bound);
    testing_support::WriteFileBytes(record, saved);
  }
}

// A folder the installation made, replaced by a link to another place (a
// user could, in a folder users may write): nothing is removed through it.
TEST_F(RemovalTest, NothingIsRemovedThroughALink) {
  Install();
  const std::wstring skins = target_ + L"\\Skins";
  testing_support::RemoveTree(skins);
  CreateDirectoryW((elsewhere_ + L"\\Blue").c_str(), nullptr);
  testing_support::WriteFileBytes(elsewhere_ + L"\\Blue\\a.skin", "not the product's");
  testing_support::MakeFolderLink(skins, elsewhere_);

  const setup::RemovalResult result = Remove();
  EXPECT_EQ(testing_support::ReadFileBytes(elsewhere_ + L"\\Blue\\a.skin"), "not the product's");
  const auto stays = [&](const std::wstring& sub) {
    return std::find(result.stays.begin(), result.stays.end(), Path(sub) + setup::kNotRemovedNote) !=
           result.stays.end();
  };
  EXPECT_TRUE(stays(L"\\Skins\\Blue\\a.skin"));
  EXPECT_TRUE(stays(L"\\Skins\\Blue"));
  // The link itself goes where the system lets it (Windows removes a
  // junction as such; Wine cannot remove a host link to a folder that holds
  // something), and otherwise is listed, never looked into.
  EXPECT_TRUE(GetFileAttributesW(skins.c_str()) == INVALID_FILE_ATTRIBUTES || stays(L"\\Skins"));
  EXPECT_FALSE(result.folderGoesAtRestart);
  // The rest went as usual.
  EXPECT_EQ(GetFileAttributesW((target_ + L"\\Readme.txt").c_str()), INVALID_FILE_ATTRIBUTES);
  testing_support::RemoveTree(skins);
}

// The install folder itself a link: nothing below it is removed, nor looked into.
TEST_F(RemovalTest, AnInstallFolderThatIsALinkKeepsWhatItPointsAt) {
  Install();
  const std::wstring real = scratch_.path() + L"\\real";
  ASSERT_TRUE(MoveFileW(target_.c_str(), real.c_str()));
  testing_support::MakeFolderLink(target_, real);
  const setup::RemovalResult result = Remove();
  EXPECT_EQ(testing_support::ReadFileBytes(real + L"\\Readme.txt"), "readme");
  EXPECT_EQ(testing_support::ReadFileBytes(real + L"\\Skins\\Blue\\a.skin"), "skin");
  EXPECT_TRUE(GetFileAttributesW((real + L"\\G_ls.cx").c_str()) != INVALID_FILE_ATTRIBUTES);
  EXPECT_NE(std::find(result.stays.begin(), result.stays.end(), Path(L"") + setup::kNotRemovedNote), result.stays.end());
  EXPECT_FALSE(result.folderGoesAtRestart);
  testing_support::RemoveTree(target_);
  ASSERT_TRUE(MoveFileW(real.c_str(), target_.c_str()));
}

TEST_F(RemovalTest, ARecordThatIsMissingOrDamagedRemovesNothing) {
  Install();
  const std::wstring record = target_ + L"\\G_ls.cx";
  const std::vector<std::wstring> installed = Traces();
  const struct {
    const char* name;
    std::function<void()> damage;
    const char* problem;
  } cases[] = {
      {"missing", [&] { DeleteFileW(record.c_str()); }, setup::kMissingRecordMessage},
      {"a folder in its place",
       [&] {
         DeleteFileW(record.c_str());
         CreateDirectoryW(record.c_str(), nullptr);
       },
       setup::kMissingRecordMessage},
      {"not a record", [&] { testing_support::WriteFileBytes(record, "damaged"); }, setup::kDamagedRecordMessage},
      {"cut short",
       [&] {
         const std::string bytes = testing_support::ReadFileBytes(record);
         testing_support::WriteFileBytes(record, bytes.substr(0, bytes.size() / 2));
       },
       setup::kDamagedRecordMessage},
  };
  const std::string saved = testing_support::ReadFileBytes(record);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.damage();
    const setup::ProductLookup lookup = setup::FindInstalledProduct(target_ + L"\\uninstall.exe");
    EXPECT_FALSE(lookup.product);
    EXPECT_EQ(lookup.problem, c.problem);
    RemoveDirectoryW(record.c_str());
    testing_support::WriteFileBytes(record, saved);
    EXPECT_EQ(Traces(), installed);
  }
}

}  // namespace
