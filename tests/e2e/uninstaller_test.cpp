// The uninstaller as the user and deployment tools meet it: a product that
// the installation engine installed here, with the real uninstall.exe in
// its folder, removed through the three pages, cancelled, and run with /S;
// the notices and exit statuses of a missing or damaged "G_ls.cx"; the
// first and last page as the user sees them (ARTIFACT_DIR/page1.png,
// page3.png; the window's own tests, in a window of the test program, are
// tests/win/uninstall_form_test.cpp).
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "installed/texts.h"
#include "package/package_builder.h"
#include "package/record.h"
#include "tests/support/probes.h"
#include "tests/support/quiet_install.h"
#include "tests/support/shell_checks.h"
#include "tests/support/wizard_session.h"
#include "uninstall/form_ids.h"
#include "uninstall/uninstall_run_win.h"

namespace testing_support {
namespace {

namespace id = uninstall_ctl;

const wchar_t* const kProductKeys[] = {L"Software\\TestVendor", L"Software\\TestVendor\\TAVRO-X",
                                       L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\TAVRO-X"};

// The page of the uninstaller's window that shows: 0 confirm, 1 progress,
// 2 finished; -1 none.
int ShownUninstallPage(HWND main) {
  const int sheets[] = {id::kConfirmSheet, id::kProgressSheet, id::kDoneSheet};
  for (int page = 0; page < 3; ++page) {
    HWND sheet = FindControl(main, sheets[page]);
    if (sheet && IsShown(sheet)) return page;
  }
  return -1;
}

class UninstallerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(com_.ok());
    ForgetInstallation();
    ClearPendingRemovals();
  }
  void TearDown() override { ForgetInstallation(); }

  // The product, installed by the engine into target_, with our uninstaller.
  void Install() {
    CreateDirectoryW(target_.c_str(), nullptr);
    setup::SetupConfig record = SampleRecord();
    record.SetText(setup::field::kInstallFolder, win::GbkFromWide(target_));
    const char* paths[] = {"\\TAVRO-X.exe", "\\Readme.txt", "\\Skins\\Default.skin", "\\uninstall.exe"};
    for (int i = 0; i < 4; ++i) record.SetFile(i, {paths[i], 0, 1, 0, 0});
    const std::string uninstaller = ReadFileBytes(ProgramFromEnvironment(L"UNINSTALLER"));
    record.SetShortcut(0, {"TAVRO-X", 0, 2, ""});
    record.SetInt(setup::field::kShortcutCount, 1);
    const setup::PackageResources package = setup::BuildPackage(
        record, {Bytes("MZ program"), Bytes("readme"), Bytes("skin"), {uninstaller.begin(), uninstaller.end()}});
    testing_support::InstallQuietly(package);
    ASSERT_TRUE(Installed());
  }

  // Everything of the product is there (all but the uninstaller, which the
  // cases check themselves).
  bool Installed() const {
    bool all = Exists(target_ + L"\\G_ls.cx") && Exists(target_ + L"\\Skins\\Default.skin") &&
               Names(shell_.desktop) == L"TAVRO-X.lnk" && Names(group_) == L"TAVRO-X.lnk|卸载TAVRO-X.lnk";
    for (const wchar_t* key : kProductKeys) all = all && KeyExists(HKEY_LOCAL_MACHINE, key);
    return all;
  }

  // Nothing of the product is left but, maybe, the install folder with `kept`.
  std::string Leftovers(const std::wstring& kept = {}) const {
    std::string out;
    if (Names(target_) != kept) out += "install folder holds " + Quote(Names(target_)) + "\n";
    if (kept.empty() && Exists(target_)) out += "the install folder is there\n";
    if (!Names(shell_.desktop).empty()) out += "desktop holds " + Quote(Names(shell_.desktop)) + "\n";
    if (Exists(group_)) out += "the group is there\n";
    for (const wchar_t* key : kProductKeys) {
      if (KeyExists(HKEY_LOCAL_MACHINE, key)) out += Quote(key) + " is there\n";
    }
    return out;
  }

  // Starts the installed uninstaller as the uninstall shortcut does: from
  // its folder.
  Process Start(const std::wstring& args = {}) { return Process::Start(target_ + L"\\uninstall.exe", args, target_); }

  // Waits until the copy that removes the uninstaller has done so: the file
  // is gone, and the copy has marked itself for the restart.
  void WaitForSelfRemoval() {
    WaitUntil([&] { return !Exists(target_ + L"\\uninstall.exe"); }, kWindowTimeout, "uninstall.exe to be removed");
    WaitUntil([&] { return PendingRemovals().find(L"\\uninstall.exe||") != std::wstring::npos; }, kWindowTimeout,
              "the copy to mark itself for removal at the restart");
  }

  win::ComInit com_;
  ScratchFolder scratch_{L"uninstall"};
  const std::wstring target_ = scratch_.path() + L"\\青岚 TAVRO-X";
  const ShellFolders shell_ = MoveShellFoldersInto(scratch_.path());
  const std::wstring group_ = shell_.programs + L"\\TAVRO-X";
};

TEST_F(UninstallerTest, CancelOnTheConfirmPageRemovesNothing) {
  Install();
  Process uninstaller = Start();
  HWND main = WaitForTopLevelWindow(uninstaller.pid(), kUninstallWindowClass);
  WaitUntil([&] { return ShownUninstallPage(main) == 0 && Responds(main); }, kStepTimeout, "the confirm page");
  EXPECT_EQ(TextGbk(FindControl(main, id::kTitleLb)), "卸载TAVRO-X");
  EXPECT_EQ(TextGbk(FindControl(main, id::kSubtitleLb)), "本程序将从您的计算机中删除TAVRO-X及其所有组件");
  EXPECT_EQ(Text(FindControl(main, id::kFolderLb)), target_);
  HWND uninstall = FindControl(main, id::kUninstallBt);
  HWND cancel = FindControl(main, id::kCancelBt);
  EXPECT_EQ(TextGbk(uninstall), "卸载");
  EXPECT_EQ(TextGbk(cancel), "取消");
  EXPECT_EQ(WhyNotClickable(uninstall), "");
  EXPECT_EQ(GetWindowLongW(main, GWL_STYLE) & (WS_CAPTION | WS_THICKFRAME), 0);
  SaveProgramScreenshot(main, ArtifactPath(L"page1.png"));

  Click(cancel);
  EXPECT_EQ(uninstaller.WaitForExit(), 1u);
  EXPECT_TRUE(Installed());
  EXPECT_TRUE(Exists(target_ + L"\\uninstall.exe"));
  EXPECT_EQ(PendingRemovals(), L"");
}

TEST_F(UninstallerTest, ThroughThePagesEverythingGoes) {
  Install();
  Process uninstaller = Start();
  HWND main = WaitForTopLevelWindow(uninstaller.pid(), kUninstallWindowClass);
  WaitUntil([&] { return ShownUninstallPage(main) == 0 && Responds(main); }, kStepTimeout, "the confirm page");
  Click(FindControl(main, id::kUninstallBt));

  WaitUntil([&] { return ShownUninstallPage(main) == 2 && Responds(main); }, kStepTimeout, "the finished page");
  EXPECT_EQ(TextGbk(FindControl(main, id::kTitleLb)), "卸载完毕");
  EXPECT_EQ(TextGbk(FindControl(main, id::kResultLb)), "TAVRO-X 已从您的计算机中删除。");
  HWND finish = FindControl(main, id::kCancelBt);
  EXPECT_EQ(TextGbk(finish), "完成");
  EXPECT_EQ(WhyNotClickable(finish), "");
  EXPECT_FALSE(IsShown(FindControl(main, id::kUninstallBt)));
  EXPECT_FALSE(IsShown(FindControl(main, id::kStaysMemo)));
  SaveProgramScreenshot(main, ArtifactPath(L"page3.png"));

  Click(finish);
  EXPECT_EQ(uninstaller.WaitForExit(), 0u);
  WaitForSelfRemoval();
  WaitUntil([&] { return !Exists(target_); }, kStepTimeout, "the install folder to be removed");
  EXPECT_EQ(Leftovers(), "");
}

TEST_F(UninstallerTest, SilentRunsEndWithTheirStatus) {
  const struct {
    const char* name;
    std::function<void()> prepare;
    DWORD status;
    std::wstring kept;  // what stays in the install folder
  } cases[] = {
      {"everything removed", [] {}, 0, L""},
      {"a user file stays, and its folder", [&] { WriteFileBytes(target_ + L"\\notes.txt", "mine"); }, 2,
       L"notes.txt"},
      {"no G_ls.cx", [&] { DeleteFileW((target_ + L"\\G_ls.cx").c_str()); }, 3, L""},
      {"a damaged G_ls.cx", [&] { WriteFileBytes(target_ + L"\\G_ls.cx", "damaged"); }, 3, L""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Install();
    c.prepare();
    const std::string before = Leftovers(Names(target_));
    // No window and no question on the way, looked for while it runs.
    const Process uninstaller = Start(L"/S");
    DWORD status = STILL_ACTIVE;
    EXPECT_NO_THROW(
        status = WaitForExitWithoutWindow(uninstaller, kWindowTimeout, {kUninstallWindowClass, kMessageBoxClass}));
    EXPECT_EQ(status, c.status);
    if (c.status == 3) {
      // Nothing removed, and nobody asked.
      EXPECT_EQ(Leftovers(Names(target_)), before);
      EXPECT_TRUE(Exists(target_ + L"\\uninstall.exe"));
    } else {
      WaitForSelfRemoval();
      if (c.kept.empty()) WaitUntil([&] { return !Exists(target_); }, kStepTimeout, "the install folder to go");
      EXPECT_EQ(Leftovers(c.kept), "");
    }
    RemoveTree(target_);
    ForgetInstallation();
    RemoveTree(shell_.desktop);
    CreateDirectoryW(shell_.desktop.c_str(), nullptr);
    RemoveTree(group_);
    ClearPendingRemovals();
  }
}

// A user who can write the install folder rewrites "G_ls.cx" to steer the
// elevated uninstaller: the record is not the one whose digest the product
// key holds, so nothing is removed, neither what the record names outside
// the product nor the product itself.
TEST_F(UninstallerTest, ARecordNotBoundToTheProductKeyRemovesNothing) {
  const std::wstring outside = scratch_.path() + L"\\outside.txt";
  const wchar_t kVictim[] = L"Software\\TestVictim";
  const auto craft = [&](const std::function<void(setup::SetupConfig&)>& change) {
    const std::string bytes = ReadFileBytes(target_ + L"\\G_ls.cx");
    setup::SetupConfig record = setup::ReadRecord({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}).config;
    change(record);
    const std::vector<uint8_t> framed = setup::FrameRecord(record);
    WriteFileBytes(target_ + L"\\G_ls.cx", {framed.begin(), framed.end()});
  };
  const auto victimThere = [&] {
    return RegGetValueW(HKEY_LOCAL_MACHINE, kVictim, L"Keep", RRF_RT_ANY, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
  };
  const struct {
    const char* name;
    std::function<void()> prepare;
    DWORD status;
  } cases[] = {
      {"unchanged", [] {}, 0},
      {"a file climbing out with \"/\"", [&] { craft([](setup::SetupConfig& c) { c.SetFile(1, {"\\../outside.txt", 0, 1, 0, 0}); }); }, 3},
      {"an extra value outside the product", [&] {
         craft([](setup::SetupConfig& c) {
           c.SetRegValue(0, {"Keep", 0, "\\Software\\TestVictim", 1, 0, "x", 0});
           c.SetInt(setup::field::kRegValueCount, 1);
         });
       },
       3},
      {"a blank vendor", [&] { craft([](setup::SetupConfig& c) { c.SetText(setup::field::kVendorName, " "); }); }, 3},
      {"the digest missing", [&] {
         RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, L"Software\\TestVendor\\TAVRO-X", L"RecordSha256");
       },
       3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Install();
    WriteFileBytes(outside, "beside the install folder");
    RegSetKeyValueW(HKEY_LOCAL_MACHINE, kVictim, L"Keep", REG_SZ, L"mine", 10);
    c.prepare();
    const std::string before = Leftovers(Names(target_));
    EXPECT_EQ(Start(L"/S").WaitForExit(kWindowTimeout), c.status);
    EXPECT_EQ(ReadFileBytes(outside), "beside the install folder");
    EXPECT_TRUE(victimThere());
    if (c.status == 3) {
      EXPECT_EQ(Leftovers(Names(target_)), before);
      EXPECT_TRUE(Exists(target_ + L"\\uninstall.exe"));
    } else {
      WaitForSelfRemoval();
      WaitUntil([&] { return !Exists(target_); }, kStepTimeout, "the install folder to go");
      EXPECT_EQ(Leftovers(), "");
    }
    RemoveTree(target_);
    ForgetInstallation();
    RemoveTree(shell_.desktop);
    CreateDirectoryW(shell_.desktop.c_str(), nullptr);
    RemoveTree(group_);
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, kVictim);
    ClearPendingRemovals();
  }
  // Through the window: the notice of a damaged record.
  Install();
  craft([](setup::SetupConfig& c) { c.SetFile(1, {"\\../outside.txt", 0, 1, 0, 0}); });
  Process uninstaller = Start();
  const Box box = WaitForBox(uninstaller.pid());
  EXPECT_EQ(FlagsMismatches(box, L" TAVRO", setup::kDamagedRecordMessage, MB_OK | MB_ICONERROR), "");
  AnswerMessageBox(box.window, IDOK);
  EXPECT_EQ(uninstaller.WaitForExit(), 3u);
  EXPECT_TRUE(Installed());
}

// One installer or uninstaller of a product at a time: while one runs
// (here waiting at its first question), another of the same product, an
// installer or an uninstaller, interactive or /S, changes nothing; the
// interactive one says why, /S ends with 1618. The machine ends as the one
// that ran leaves it, and once it has ended the next one runs.
TEST_F(UninstallerTest, OneInstallerOrUninstallerOfTheProductAtATime) {
  Install();
  const std::wstring installer = scratch_.path() + L"\\setup.exe";
  WriteInstaller(installer, setup::BuildPackage(SampleRecord(), {}));
  // The interactive installer ends as when a question is answered No; the
  // uninstaller with the status of a run that found another one (1618).
  const auto toldBusy = [&](Process second, DWORD status) {
    const Box box = WaitForBox(second.pid());
    EXPECT_EQ(FlagsMismatches(box, L" TAVRO", setup::kInstanceBusyMessage, MB_OK | MB_ICONEXCLAMATION), "");
    AnswerMessageBox(box.window, IDOK);
    EXPECT_EQ(second.WaitForExit(), status);
  };
  const auto othersRefused = [&] {
    EXPECT_EQ(Process::Start(installer, L"/S", scratch_.path()).WaitForExit(kWindowTimeout), 1618u);
    EXPECT_EQ(Start(L"/S").WaitForExit(kWindowTimeout), 1618u);
    toldBusy(Process::Start(installer, {}, scratch_.path()), 0);
    toldBusy(Start(), 1618);
    EXPECT_TRUE(Installed());
    EXPECT_TRUE(Exists(target_ + L"\\uninstall.exe"));
  };
  {
    SCOPED_TRACE("during an installation, at its reinstall question");
    Process first = Process::Start(installer, {}, scratch_.path());
    const Box question = WaitForBox(first.pid());
    othersRefused();
    AnswerMessageBox(question.window, IDNO);
    first.WaitForExit();
  }
  {
    SCOPED_TRACE("during a removal, at its confirm page");
    Process first = Start();
    HWND main = WaitForTopLevelWindow(first.pid(), kUninstallWindowClass);
    WaitUntil([&] { return ShownUninstallPage(main) == 0 && Responds(main); }, kStepTimeout, "the confirm page");
    othersRefused();
    Click(FindControl(main, id::kCancelBt));
    EXPECT_EQ(first.WaitForExit(), 1u);
  }
  // Both have ended: the next one runs.
  EXPECT_EQ(Start(L"/S").WaitForExit(kWindowTimeout), 0u);
  WaitForSelfRemoval();
  EXPECT_EQ(Leftovers(), "");
}

TEST_F(UninstallerTest, AMissingOrDamagedRecordIsToldAndNothingIsRemoved) {
  const struct {
    const char* name;
    std::function<void()> damage;
    const char* message;
  } cases[] = {
      {"missing", [&] { DeleteFileW((target_ + L"\\G_ls.cx").c_str()); }, setup::kMissingRecordMessage},
      {"damaged", [&] { WriteFileBytes(target_ + L"\\G_ls.cx", std::string(100, 'x')); }, setup::kDamagedRecordMessage},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Install();
    c.damage();
    const std::string before = Leftovers(Names(target_));
    Process uninstaller = Start();
    const Box box = WaitForBox(uninstaller.pid());
    EXPECT_EQ(FlagsMismatches(box, L" TAVRO", c.message, MB_OK | MB_ICONERROR), "");
    EXPECT_EQ(FindTopLevelWindow(uninstaller.pid(), kUninstallWindowClass), nullptr);
    AnswerMessageBox(box.window, IDOK);
    EXPECT_EQ(uninstaller.WaitForExit(), 3u);
    EXPECT_EQ(Leftovers(Names(target_)), before);
    RemoveTree(target_);
    ForgetInstallation();
  }
}

}  // namespace
}  // namespace testing_support
