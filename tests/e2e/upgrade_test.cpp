// Upgrades, for real: two versions of one product, built once, installed
// over each other (silently and through the wizard) and uninstalled; the
// state of the machine afterwards (both registry hives, all of drive C:,
// after Wine's restart) must be the state before. A user's file in the
// install folder survives every step. The question before the product's
// running programs are ended, and an earlier record that cannot be trusted.
//
// Version A: "Readme.txt" with its shortcut in the group, "Skins\Default.skin",
// an extra value "Skin" in a key of its own (HKCU\Software\TestVendor\TAVRO-X
// Settings) and a web site. Version B drops the readme and its shortcut,
// adds "Plugins\Extra.dll" in a new folder, writes "Theme" instead of
// "Skin" and has no web site. Both carry "Helper.exe", a program that runs
// until it is ended, and install below "C:\Zentak Apps", which no one made
// before.
//
// Each test runs in a fresh prefix of its own (see CMakeLists.txt).
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "base/error.h"
#include "package/package_builder.h"
#include "tests/support/crafted_installer.h"
#include "tests/support/machine_state.h"
#include "tests/support/probes.h"
#include "tests/support/process.h"
#include "tests/support/test_paths.h"
#include "tests/support/ui_driver.h"
#include "tests/support/wine_machine.h"
#include "tests/support/wizard_session.h"
#include "tests/support/wizard_walk.h"
#include "uninstall/form_ids.h"
#include "win/text.h"

namespace {

using namespace testing_support;

constexpr Millis kRunTimeout = 300000;
constexpr Millis kEndTimeout = 60000;

const std::wstring kParent = L"C:\\Zentak Apps";
const std::wstring kFolder = kParent + L"\\TAVRO-X";
const std::wstring kOtherFolder = L"C:\\TAVRO-X 2";
const std::wstring kVendorUserKey = L"Software\\TestVendor";
const std::wstring kSettingsKey = kVendorUserKey + L"\\TAVRO-X Settings";
const std::wstring kUninstallKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\TAVRO-X";
const std::wstring kProductKey = L"Software\\TestVendor\\TAVRO-X";

std::string Utf8(const std::wstring& text) { return win::Utf8FromWide(text); }

setup::PackageResources Version(char which) {
  setup::SetupConfig c = SampleRecord();
  const std::string uninstaller = ReadFileBytes(ProgramFromEnvironment(L"UNINSTALLER"));
  const std::string helper = ReadFileBytes(ProgramFromEnvironment(L"TEST_STAND_IN"));
  std::vector<std::vector<uint8_t>> files;
  const auto add = [&](const char* path, const std::string& bytes) {
    c.SetFile(static_cast<int>(files.size()), {path, 0, 1, 0, 0});
    files.push_back(Bytes(bytes));
  };
  using namespace setup::field;
  add("\\TAVRO-X.exe", which == 'A' ? "program A" : "program B");
  add("\\Helper.exe", helper);
  add("\\uninstall.exe", uninstaller);
  if (which == 'A') {
    c.SetText(kVersionText, "V1.0");
    c.SetText(kWebSite, "http://a.example/");
    add("\\Readme.txt", "readme of A");
    add("\\Skins\\Default.skin", "skin A");
    c.SetShortcut(0, {"TAVRO-X", 0, 2, ""});
    c.SetShortcut(1, {"Readme", 3, 1, ""});
    c.SetInt(kShortcutCount, 2);
    c.SetRegValue(0, {"Skin", 1, win::GbkFromWide(kSettingsKey), 1, 0, "blue", 0});
  } else {
    c.SetText(kVersionText, "V2.0");
    c.SetText(kWebSite, "");
    add("\\Skins\\Default.skin", "skin B");
    add("\\Plugins\\Extra.dll", "plugin");
    c.SetShortcut(0, {"TAVRO-X", 0, 2, ""});
    c.SetInt(kShortcutCount, 1);
    c.SetRegValue(0, {"Theme", 1, win::GbkFromWide(kSettingsKey), 1, 0, "dark", 0});
  }
  c.SetInt(kRegValueCount, 1);
  return setup::BuildPackage(c, files);
}

std::wstring FolderOf(const std::wstring& path) { return path.substr(0, path.find_last_of(L'\\')); }

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class Upgrade : public ::testing::Test {
 protected:
  void SetUp() override {
    // Outside drive C: (tmp.cx lands beside each), built once.
    a_ = ArtifactPath(L"a-setup.exe");
    b_ = ArtifactPath(L"b-setup.exe");
    WriteInstaller(a_, Version('A'));
    WriteInstaller(b_, Version('B'));
  }

  // Runs `installer` with /S into `folder`; returns its log (UTF-8).
  std::string InstallSilently(const std::wstring& installer, const std::wstring& folder) {
    const std::wstring log = ArtifactPath(L"install-" + std::to_wstring(++runs_) + L".log");
    std::cout << "install " << Utf8(installer) << " into " << Utf8(folder) << " silently" << std::endl;
    const Process run = Process::Start(installer, L"/S /LOG=\"" + log + L"\" /D=" + folder, FolderOf(installer));
    EXPECT_EQ(WaitForExitWithoutWindow(run, kRunTimeout, {kWizardWindowClass}), 0u);
    machine_.WaitForEveryProgramToEnd();
    const std::string text = ReadFileBytes(log);
    std::cout << text;
    return text;
  }

  // Walks the wizard of `installer` into `folder`, answering Yes to the
  // reinstall question when the product is installed.
  void InstallThroughWizard(const std::wstring& installer, const std::wstring& folder) {
    std::cout << "install " << Utf8(installer) << " into " << Utf8(folder) << " through the wizard" << std::endl;
    Process wizard = Process::Start(installer, {}, FolderOf(installer));
    if (KeyExists(HKEY_LOCAL_MACHINE, kProductKey)) AnswerMessageBox(WaitForMessageBox(wizard.pid()), IDYES);
    HWND main = WaitForTopLevelWindow(wizard.pid(), kWizardWindowClass);
    WalkOptions options;
    options.installFolder = folder;
    EXPECT_EQ(WalkWizard(main, options, std::cout), 0u);
    machine_.WaitForEveryProgramToEnd();
  }

  DWORD UninstallSilently(const std::wstring& folder) {
    const Process run = Process::Start(folder + L"\\uninstall.exe", L"/S", folder);
    const DWORD status = WaitForExitWithoutWindow(run, kRunTimeout, {kUninstallWindowClass, kMessageBoxClass});
    machine_.WaitForEveryProgramToEnd();
    return status;
  }

  // Through the uninstaller's pages; returns its status and what its
  // finished page lists as staying.
  std::pair<DWORD, std::string> UninstallThroughPages(const std::wstring& folder) {
    Process run = Process::Start(folder + L"\\uninstall.exe", {}, folder);
    HWND main = WaitForTopLevelWindow(run.pid(), kUninstallWindowClass);
    HWND button = FindControl(main, uninstall_ctl::kUninstallBt);
    WaitUntil([&] { return IsShown(button) && IsEnabled(button) && Responds(main); }, kStepTimeout, "the Uninstall button");
    Click(button);
    HWND done = FindControl(main, uninstall_ctl::kCancelBt);
    WaitUntil([&] { return TextGbk(done) == "完成" && IsEnabled(done); }, kRunTimeout, "the Finish button");
    const std::string stays = TextUtf8(FindControl(main, uninstall_ctl::kStaysMemo));
    Click(done);
    const DWORD status = run.WaitForExit(kRunTimeout);
    machine_.WaitForEveryProgramToEnd();
    return {status, stays};
  }

  // Wine's restart, then what differs from `before`.
  std::vector<std::string> ChangesAfterARestart(const MachineState& before) {
    machine_.Restart();
    return WineMachine::ChangesSince(before);
  }

  // What B over A leaves: B's items, none of what A alone made.
  void ExpectBOverA(const std::wstring& folder, const std::string& log) {
    EXPECT_FALSE(Exists(folder + L"\\Readme.txt"));
    EXPECT_TRUE(Exists(folder + L"\\Plugins\\Extra.dll"));
    EXPECT_EQ(ReadFileBytes(folder + L"\\Skins\\Default.skin"), "skin B");
    EXPECT_FALSE(ValueExists(HKEY_CURRENT_USER, kSettingsKey, L"Skin"));
    EXPECT_EQ(RegText(HKEY_CURRENT_USER, kSettingsKey, L"Theme"), L"dark");
    EXPECT_FALSE(ValueExists(HKEY_LOCAL_MACHINE, kUninstallKey, L"URLInfoAbout"));
    EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, kUninstallKey, L"DisplayVersion"), L"V2.0");
    if (!log.empty()) {
      EXPECT_TRUE(Contains(log, "removed (earlier version): " + Utf8(folder) + "\\Readme.txt\r\n")) << log;
      EXPECT_TRUE(Contains(log, "removed (earlier version): HKEY_CURRENT_USER\\" + Utf8(kSettingsKey) + " (Skin)"))
          << log;
      EXPECT_TRUE(Contains(log, "(URLInfoAbout)")) << log;
      // Written again, never removed.
      EXPECT_FALSE(Contains(log, "removed (earlier version): " + Utf8(folder) + "\\TAVRO-X.exe")) << log;
    }
  }

  WineMachine machine_;
  std::wstring a_, b_;
  int runs_ = 0;
};

// The user's file, then the rest of the machine as it was.
void ExpectOnlyTheUsersFile(const std::vector<std::string>& changes, const std::wstring& file) {
  const std::vector<std::string> expected = {"added file " + Utf8(file) + ": ", "added folder " + Utf8(FolderOf(file)),
                                             "added folder " + Utf8(kParent)};
  EXPECT_EQ(changes.size(), expected.size()) << Lines(changes);
  for (const std::string& item : expected) {
    EXPECT_TRUE(std::any_of(changes.begin(), changes.end(), [&](const std::string& line) { return line.starts_with(item); }))
        << "not listed: " << item << "\n" << Lines(changes);
  }
}

TEST_F(Upgrade, SilentRoundTripsLeaveTheMachineAsItWas) {
  const MachineState before = WineMachine::Snapshot("before");

  // A, B over A, uninstall, with a user's file in the install folder.
  InstallSilently(a_, kFolder);
  const std::wstring notes = kFolder + L"\\notes.txt";
  WriteFileBytes(notes, "the user's own");
  ExpectBOverA(kFolder, InstallSilently(b_, kFolder));
  EXPECT_EQ(ReadFileBytes(notes), "the user's own");
  EXPECT_EQ(UninstallSilently(kFolder), 2u);  // the user's file stays, listed
  ExpectOnlyTheUsersFile(ChangesAfterARestart(before), notes);
  DeleteFileW(notes.c_str());
  RemoveDirectoryW(kFolder.c_str());
  RemoveDirectoryW(kParent.c_str());

  const struct {
    const char* name;
    std::vector<std::pair<std::wstring, std::wstring>> installs;  // installer, folder
  } cases[] = {
      {"A, then A again", {{a_, kFolder}, {a_, kFolder}}},
      {"B, then A over B", {{b_, kFolder}, {a_, kFolder}}},
      {"A in one folder, B in another", {{a_, kFolder}, {b_, kOtherFolder}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& [installer, folder] : c.installs) InstallSilently(installer, folder);
    if (c.installs.front().second != c.installs.back().second) {
      // The earlier installation went whole, its folder and the one made above it too.
      EXPECT_FALSE(Exists(kParent));
      EXPECT_FALSE(ValueExists(HKEY_CURRENT_USER, kSettingsKey, L"Skin"));
    }
    EXPECT_EQ(UninstallSilently(c.installs.back().second), 0u);
    const std::vector<std::string> changes = ChangesAfterARestart(before);
    EXPECT_TRUE(changes.empty()) << "the machine is not as it was:\n" << Lines(changes);
  }

  // A key and a folder that were there before the first installation stay.
  HKEY made = nullptr;
  ASSERT_EQ(RegCreateKeyW(HKEY_CURRENT_USER, kVendorUserKey.c_str(), &made), ERROR_SUCCESS);
  RegCloseKey(made);
  ASSERT_TRUE(CreateDirectoryW(kParent.c_str(), nullptr));
  const MachineState withThem = WineMachine::Snapshot("with the key and the folder");
  InstallSilently(a_, kFolder);
  EXPECT_EQ(UninstallSilently(kFolder), 0u);
  const std::vector<std::string> changes = ChangesAfterARestart(withThem);
  EXPECT_TRUE(changes.empty()) << "the machine is not as it was:\n" << Lines(changes);
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, kVendorUserKey));
  EXPECT_TRUE(IsFolder(kParent));
}

TEST_F(Upgrade, WizardRoundTripsLeaveTheMachineAsItWas) {
  const MachineState before = WineMachine::Snapshot("before");

  InstallThroughWizard(a_, kFolder);
  const std::wstring notes = kFolder + L"\\notes.txt";
  WriteFileBytes(notes, "the user's own");
  InstallThroughWizard(b_, kFolder);
  ExpectBOverA(kFolder, "");
  const auto [status, stays] = UninstallThroughPages(kFolder);
  EXPECT_EQ(status, 2u);
  EXPECT_EQ(stays, Utf8(notes));  // the only thing listed
  ExpectOnlyTheUsersFile(ChangesAfterARestart(before), notes);
  DeleteFileW(notes.c_str());
  RemoveDirectoryW(kFolder.c_str());
  RemoveDirectoryW(kParent.c_str());

  InstallThroughWizard(a_, kFolder);
  InstallThroughWizard(b_, kOtherFolder);
  EXPECT_FALSE(Exists(kParent));
  EXPECT_EQ(UninstallThroughPages(kOtherFolder).first, 0u);
  const std::vector<std::string> changes = ChangesAfterARestart(before);
  EXPECT_TRUE(changes.empty()) << "the machine is not as it was:\n" << Lines(changes);
}

// The question, in the wizard's upgrade and in the uninstaller: No changes
// nothing, Yes ends the program and goes on.
TEST_F(Upgrade, AsksBeforeEndingTheProductsRunningPrograms) {
  InstallSilently(a_, kFolder);
  const std::wstring helperPath = kFolder + L"\\Helper.exe";
  const std::string question = win::Utf8FromGbk("以下程序正在运行，继续将关闭它们，未保存的内容将丢失：") + "\r\nHelper.exe";
  const auto expectQuestion = [&](HWND box) {
    const MessageBoxContent content = ReadMessageBox(box);
    EXPECT_EQ(Utf8(content.caption), " TAVRO");
    EXPECT_EQ(Utf8(content.text), question);
  };

  {
    Process helper = Process::Start(helperPath, {}, kFolder);
    WaitUntilListed(helper, L"Helper.exe");
    Process wizard = Process::Start(b_, {}, FolderOf(b_));
    AnswerMessageBox(WaitForMessageBox(wizard.pid()), IDYES);  // the reinstall question
    HWND main = WaitForTopLevelWindow(wizard.pid(), kWizardWindowClass);
    WaitForPage(main, 0);
    Click(Control(main, "suiButton2"));
    WaitForPage(main, 1);
    HWND agree = Control(main, "suiButton4");
    WaitUntil([&] { return IsShown(agree); }, kStepTimeout, "the Agree button");
    Click(agree);
    WaitForPage(main, 2);
    Click(Control(main, "suiButton2"));
    WaitForPage(main, 3);
    Click(Control(main, "suiButton2"));
    HWND box = WaitForMessageBox(wizard.pid());
    expectQuestion(box);
    AnswerMessageBox(box, IDNO);
    WaitUntil([&] { return ShownPage(main) == 3 && Responds(main); }, kStepTimeout, "the ready page again");
    EXPECT_TRUE(helper.Running());
    EXPECT_TRUE(Exists(kFolder + L"\\Readme.txt"));

    Click(Control(main, "suiButton2"));
    box = WaitForMessageBox(wizard.pid());
    expectQuestion(box);
    AnswerMessageBox(box, IDYES);
    WaitForPage(main, 5, kRunTimeout);
    EXPECT_EQ(helper.WaitForExit(kEndTimeout), static_cast<DWORD>(-1));  // ended
    ExpectBOverA(kFolder, "");
    HWND tutorial = Control(main, "StartProgramCb");
    if (CheckState(tutorial) == BST_CHECKED) Click(tutorial);
    WaitUntil([&] { return CheckState(tutorial) != BST_CHECKED; }, kStepTimeout, "the tutorial box cleared");
    Click(Control(main, "suiButton3"));
    EXPECT_EQ(wizard.WaitForExit(kStepTimeout), 0u);
  }

  Process helper = Process::Start(helperPath, {}, kFolder);
  WaitUntilListed(helper, L"Helper.exe");
  for (const int answer : {IDNO, IDYES}) {
    Process uninstaller = Process::Start(kFolder + L"\\uninstall.exe", {}, kFolder);
    HWND main = WaitForTopLevelWindow(uninstaller.pid(), kUninstallWindowClass);
    HWND button = FindControl(main, uninstall_ctl::kUninstallBt);
    WaitUntil([&] { return IsShown(button) && Responds(main); }, kStepTimeout, "the Uninstall button");
    Click(button);
    HWND box = WaitForMessageBox(uninstaller.pid());
    expectQuestion(box);
    AnswerMessageBox(box, answer);
    if (answer == IDNO) {
      EXPECT_EQ(uninstaller.WaitForExit(kStepTimeout), 1u);
      EXPECT_TRUE(helper.Running());
      EXPECT_TRUE(Exists(kFolder + L"\\G_ls.cx"));
      EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, kUninstallKey));
    } else {
      HWND done = FindControl(main, uninstall_ctl::kCancelBt);
      WaitUntil([&] { return TextGbk(done) == "完成" && IsEnabled(done); }, kRunTimeout, "the Finish button");
      Click(done);
      EXPECT_EQ(uninstaller.WaitForExit(kRunTimeout), 0u);
      EXPECT_EQ(helper.WaitForExit(kEndTimeout), static_cast<DWORD>(-1));  // ended
      EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kUninstallKey));
    }
  }
}

// An earlier record that cannot be trusted: the new version installs,
// nothing of the earlier one is removed, and the log says why.
TEST_F(Upgrade, AnEarlierRecordThatCannotBeTrustedIsLeftAlone) {
  const struct {
    const char* name;
    std::function<void()> spoil;
    const char* why;
  } cases[] = {
      {"missing", [] { DeleteFileW((kFolder + L"\\G_ls.cx").c_str()); }, "its record G_ls.cx is missing"},
      {"damaged", [] { WriteFileBytes(kFolder + L"\\G_ls.cx", "not a record"); },
       "its record G_ls.cx is damaged or cannot be read"},
      {"unbound (another digest under the product key)",
       [] {
         EXPECT_EQ(SetRegText(HKEY_LOCAL_MACHINE, kProductKey, L"RecordSha256", std::wstring(64, L'0')), ERROR_SUCCESS);
       },
       "its record G_ls.cx is not the one the installation wrote"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    InstallSilently(a_, kFolder);
    c.spoil();
    const std::string log = InstallSilently(b_, kFolder);
    EXPECT_TRUE(Contains(log, std::string("earlier installation: ") + c.why)) << log;
    EXPECT_FALSE(Contains(log, "removed (earlier version)")) << log;
    EXPECT_TRUE(Exists(kFolder + L"\\Readme.txt"));
    EXPECT_TRUE(ValueExists(HKEY_CURRENT_USER, kSettingsKey, L"Skin"));
    EXPECT_TRUE(Exists(kFolder + L"\\Plugins\\Extra.dll"));
    // Back to nothing for the next case.
    RemoveTree(kParent);
    RegDeleteTreeW(HKEY_CURRENT_USER, kVendorUserKey.c_str());
    ForgetInstallation();
  }
}

}  // namespace
