// The unattended install (/S): the demo installed silently leaves what the
// walk through its pages leaves, shows no window on the way, and says how
// it went by its exit status and, with /LOG=, in a log.
//
// The two test suites run in prefixes of their own (see CMakeLists.txt).
#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "package/framing.h"
#include "package/package_builder.h"
#include "tests/support/crafted_installer.h"
#include "tests/support/machine_state.h"
#include "tests/support/probes.h"
#include "tests/support/process.h"
#include "tests/support/shell_checks.h"
#include "tests/support/test_paths.h"
#include "tests/support/ui_driver.h"
#include "tests/support/wine_machine.h"
#include "tests/support/wizard_session.h"
#include "tests/support/wizard_walk.h"
#include "win/handles.h"
#include "win/text.h"

namespace {

using namespace testing_support;

constexpr Millis kInstallTimeout = 300000;

std::string Utf8(const std::wstring& text) { return win::Utf8FromWide(text); }

// Runs `installer` with `args` until it ends, failing at once, naming it,
// when any visible window of the program or a window of the wizard shows;
// returns the exit status.
DWORD RunSilently(const std::wstring& installer, const std::wstring& args) {
  std::cout << "run: " << Utf8(args) << std::endl;
  const Process run = Process::Start(installer, args, installer.substr(0, installer.find_last_of(L'\\')));
  return WaitForExitWithoutWindow(run, kInstallTimeout, {kWizardWindowClass});
}

// The demo installer, copied into a folder of its own below the test's
// artifact folder.
std::wstring CopyOfDemo(const std::wstring& name) {
  const std::wstring folder = ArtifactPath(name);
  RemoveTree(folder);
  CreateDirectoryW(folder.c_str(), nullptr);
  const std::wstring installer = folder + L"\\demo-setup.exe";
  const std::wstring demo = ProgramFromEnvironment(L"DEMO_SETUP");
  if (!CopyFileW(demo.c_str(), installer.c_str(), FALSE)) throw setup::Error("cannot copy " + Utf8(demo));
  return installer;
}

// ---- the same state as the walk ------------------------------------------

// The name of a diff line's item ("added file C:\x: 3 bytes #..." gives
// "file C:\x"), and the registry key as the installer names it (its own
// view, without Wow6432Node).
struct AddedItem {
  std::string kind, name;
};
std::optional<AddedItem> Added(const std::string& line) {
  const std::string prefix = "added ";
  if (line.rfind(prefix, 0) != 0) return std::nullopt;
  const size_t kindEnd = line.find(' ', prefix.size());
  const size_t nameEnd = line.find(": ", kindEnd);
  std::string name = line.substr(kindEnd + 1, nameEnd == std::string::npos ? std::string::npos : nameEnd - kindEnd - 1);
  const std::string stored = kStoredSoftware;
  if (name.rfind(stored, 0) == 0) name = "HKLM\\Software\\" + name.substr(stored.size());
  return AddedItem{line.substr(prefix.size(), kindEnd - prefix.size()), name};
}

// What a log line says of an added item: a file written (or a shortcut
// saved), a value written as `"name" = `.
std::string LogEntryOf(const AddedItem& item) {
  if (item.kind == "shortcut") return "shortcut: " + item.name + " -> ";
  if (item.kind == "file") return "file written: " + item.name;
  const size_t open = item.name.rfind(" [");
  return "registry value: " + item.name.substr(0, open) + " \"" +
         item.name.substr(open + 2, item.name.size() - open - 3) + "\" = ";
}

class SilentInstall : public ::testing::Test {
 protected:
  // What changed from `before` to now, Wine's own changes (kWineChanges)
  // apart. A shortcut file holds the times of its target's file, so a
  // shortcut is compared by what it says instead of by its bytes.
  static std::vector<std::string> ChangesSince(const MachineState& before) {
    std::vector<std::string> changes = WineMachine::ChangesSince(before);
    for (std::string& line : changes) {
      const std::optional<AddedItem> item = Added(line);
      if (!item || item->kind != "file" || !item->name.ends_with(".lnk")) continue;
      const Link link = ReadLink(win::WideFromUtf8(item->name));
      line = "added shortcut " + item->name + ": " + Utf8(link.target) + " " +
             Utf8(link.arguments) + " in " + Utf8(link.workingDirectory) + ", icon " + Utf8(link.iconPath) + "," +
             std::to_string(link.iconIndex);
    }
    return changes;
  }

  win::ComInit com_;  // for reading shortcuts
  WineMachine machine_;
};

TEST_F(SilentInstall, LeavesWhatTheWalkLeavesWithoutAWindow) {
  const std::wstring installer = CopyOfDemo(L"walk_and_silent");
  const std::wstring installerFolder = Names(ArtifactPath(L"walk_and_silent"));

  // Through the pages, then removed again by the uninstaller and a restart.
  MachineState before = WineMachine::Snapshot("before");
  Process wizard = Process::Start(installer, {}, ArtifactPath(L"walk_and_silent"));
  EXPECT_EQ(WalkWizard(WaitForTopLevelWindow(wizard.pid(), kWizardWindowClass), WalkOptions{}, std::cout), 0u);
  machine_.WaitForEveryProgramToEnd();
  const std::vector<std::string> walked = ChangesSince(before);
  ASSERT_FALSE(walked.empty());
  Process uninstall = Process::Start(L"C:\\TAVRO-X\\uninstall.exe", L"/S");
  EXPECT_EQ(uninstall.WaitForExit(kInstallTimeout), 0u);
  machine_.WaitForEveryProgramToEnd();
  machine_.Restart();

  // Silently, without a log: the same changes, and no file beside the
  // installer (nor anywhere on drive C:, which the state covers).
  before = WineMachine::Snapshot("before the silent install");
  EXPECT_EQ(RunSilently(installer, L"/S"), 0u);
  machine_.WaitForEveryProgramToEnd();
  const std::vector<std::string> silent = ChangesSince(before);
  EXPECT_EQ(silent, walked) << "through the pages:\n" << Lines(walked) << "silently:\n" << Lines(silent);
  EXPECT_EQ(Names(ArtifactPath(L"walk_and_silent")), installerFolder);

  // Once more over it with a log, which names every file, shortcut and
  // value that the installation adds.
  const std::wstring log = ArtifactPath(L"silent.log");
  EXPECT_EQ(RunSilently(installer, L"/s /LOG=\"" + log + L"\""), 0u);
  const std::string text = ReadFileBytes(log);
  std::cout << "the log:\n" << text;
  for (const std::string& line : silent) {
    const std::optional<AddedItem> item = Added(line);
    if (!item || item->kind == "key" || item->kind == "folder") continue;
    EXPECT_NE(text.find(LogEntryOf(*item)), std::string::npos) << "the log does not name " << line;
  }
  EXPECT_NE(text.find("earlier installation: C:\\TAVRO-X (installed over)\r\n"), std::string::npos);
  EXPECT_NE(text.find("\r\nexit status: 0 (installed)\r\n"), std::string::npos);
}

// ---- exit statuses ----------------------------------------------------------

const std::wstring kUninstallEntry = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\TAVRO-X";

bool ProductListed() { return KeyExists(HKEY_LOCAL_MACHINE, kUninstallEntry); }

// A copy of the demo whose payload fails its byte sum.
std::wstring DamagedInstaller() {
  const std::wstring path = ArtifactPath(L"damaged\\setup.exe");
  RemoveTree(ArtifactPath(L"damaged"));
  CreateDirectoryW(ArtifactPath(L"damaged").c_str(), nullptr);
  setup::PackageResources package = setup::BuildPackage(SampleRecord(), {Bytes("a file"), Bytes("another file")});
  package.setupPack = setup::DeflateFramed(Bytes("a filf" "another file"));
  WriteInstaller(path, package);
  return path;
}

// A system folder by its short name ("PROGRA~1"), the long one where the
// system keeps none.
std::wstring ShortName(const std::wstring& folder) {
  wchar_t name[MAX_PATH] = {};
  const DWORD n = GetShortPathNameW(folder.c_str(), name, MAX_PATH);
  return n > 0 && n < MAX_PATH ? name : folder;
}

std::wstring KnownFolder(REFKNOWNFOLDERID id) {
  wchar_t* path = nullptr;
  std::wstring result;
  if (SUCCEEDED(SHGetKnownFolderPath(id, 0, nullptr, &path))) result = path;
  CoTaskMemFree(path);
  return result;
}

TEST_F(SilentInstall, ExitStatuses) {
  const std::wstring demo = CopyOfDemo(L"statuses");
  const std::wstring damaged = DamagedInstaller();
  const std::wstring programFiles = KnownFolder(FOLDERID_ProgramFiles);
  const std::wstring profiles = KnownFolder(FOLDERID_UserProfiles);
  const std::wstring reserved = L"folder refused: the Windows folder or a folder in it, or a Program Files";
  struct Case {
    const char* what;
    std::function<void()> prepare;
    std::wstring installer, args;
    DWORD status;
    std::wstring logSays;  // empty: no log is kept
    std::wstring filesIn;  // empty: nothing installed
    std::wstring accessSays = {};  // what the log says of the folder's access list
  } cases[] = {
      // Refused, damaged, or without its log: nothing installed. These come
      // first, before anything is installed on the machine.
      {"an empty folder", {}, demo, L"/S /D=   ", 1, L"folder refused: 提示：请选择目标文件夹！", L""},
      {"a folder that is no full path", {}, demo, L"/S /D=TAVRO", 1, L"folder refused: 必须指定完全路径!", L""},
      {"a drive's root", {}, demo, L"/S /D= C:\\ ", 1, L"folder refused: 提示：不能安装到驱动器的根目录下!", L""},
      {"a folder that cannot be made", [] { WriteFileBytes(L"C:\\blocker", "a file in the way"); }, demo,
       L"/S /D=C:\\blocker\\sub", 1, L"folder refused: 提示：创建子文件夹失败！", L""},
      {"a folder too long for the record", {}, demo, L"/S /D=C:\\" + std::wstring(130, L'a'), 1,
       L"folder refused: longer than 128 bytes", L""},
      // Korean letters have no place in the code page the installation
      // records its folder in: no folder of question marks instead.
      {"a folder the record cannot hold", {}, demo, L"/S /D=C:\\한국", 1, L"folder refused: \"C:\\한국\" holds characters", L""},
      {"a damaged package", {}, damaged, L"/S", 3, L"the package failed its check (damaged)", L""},
      {"a log that cannot be made", {}, demo, L"/S /LOG=\"C:\\no such folder\\x.log\"", 3, L"", L""},
      // The elevated installer writes its log only as a file of its own:
      // neither through a folder that is a link, nor into a name that
      // shares its file with another (a hard link), which it would cut short.
      {"a log through a link", [] {
         CreateDirectoryW(L"C:\\logs", nullptr);
         MakeFolderLink(L"C:\\loglink", L"C:\\logs");
       },
       demo, L"/S /LOG=C:\\loglink\\x.log", 3, L"", L""},
      {"a log that is a hard link", [] {
         WriteFileBytes(L"C:\\precious.txt", "precious");
         CreateHardLinkW(L"C:\\hard.log", L"C:\\precious.txt", nullptr);
       },
       demo, L"/S /LOG=C:\\hard.log", 3, L"", L""},
      // A folder given on the command line is a full path, without parts
      // that climb, and none of the system's own folders.
      {"a drive-relative folder", {}, demo, L"/S /D=C:TAVRO\\X", 1, L"folder refused: 必须指定完全路径!", L""},
      {"a folder with \"..\"", {}, demo, L"/S /D=C:\\TAVRO\\..\\X", 1, L"folder refused: a part of it is \".\"", L""},
      {"a folder with a stream's colon", {}, demo, L"/S /D=C:\\X::$INDEX_ALLOCATION\\Y", 1,
       L"folder refused: a part of it is \".\"", L""},
      {"the Windows folder", {}, demo, L"/S /D=C:\\windows", 1, reserved, L""},
      {"a folder in the Windows folder", {}, demo, L"/S /D=C:\\Windows\\TAVRO-X", 1, reserved, L""},
      {"Program Files itself", {}, demo, L"/S /D=" + programFiles + L"\\", 1, reserved, L""},
      {"Program Files by its short name", {}, demo, L"/S /D=" + ShortName(programFiles), 1, reserved, L""},
      {"ProgramData itself", {}, demo, L"/S /D=" + KnownFolder(FOLDERID_ProgramData), 1, reserved, L""},
      {"the profiles folder", {}, demo, L"/S /D=" + profiles, 1, reserved, L""},
      {"a user's profile", {}, demo, L"/S /D=" + profiles + L"\\someone", 1, reserved, L""},
      {"a folder through a link", [] {
         CreateDirectoryW(L"C:\\elsewhere", nullptr);
         MakeFolderLink(L"C:\\linked", L"C:\\elsewhere");
       },
       demo, L"/S /D=C:\\linked\\TAVRO-X", 1, L"folder refused: 提示：创建子文件夹失败！ (the folder, or a folder on its way, is a link)",
       L""},
      // Installations.
      {"the record cannot be written", [] {
         CreateDirectoryW(L"C:\\stops", nullptr);
         CreateDirectoryW(L"C:\\stops\\G_ls.cx", nullptr);
       },
       demo, L"/S /D=C:\\stops", 4, L"the installation stopped: ", L"C:\\stops"},
      {"a read-only file", [] {
         CreateDirectoryW(L"C:\\readonly", nullptr);
         WriteFileBytes(L"C:\\readonly\\Readme.txt", "kept");
         SetFileAttributesW(L"C:\\readonly\\Readme.txt", FILE_ATTRIBUTE_READONLY);
       },
       demo, L"/S /D=C:\\readonly", 2, L"file failed: C:\\readonly\\Readme.txt: ", L"C:\\readonly",
       L"folder access: not made by this installation: its access list is kept"},
      {"a folder with blanks", {}, demo, L"/S /D=C:\\Program Files\\Tavro X ", 0, L"file written: C:\\Program Files\\Tavro X\\Readme.txt",
       L"C:\\Program Files\\Tavro X"},
      {"a folder in Chinese", {}, demo, L"/S /D=C:\\青岚 软件\\星", 0, L"file written: C:\\青岚 软件\\星\\Readme.txt",
       L"C:\\青岚 软件\\星", L"folder access: made with its access list: SYSTEM and Administrators full control, Users read and execute"},
      {"over the earlier installation", {}, demo, L"/S", 0, L"earlier installation: C:\\青岚 软件\\星 (installed over)",
       L"C:\\青岚 软件\\星", L"folder access: the earlier installation's folder, given its access list"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.prepare) c.prepare();
    const std::wstring log = ArtifactPath(L"status" + std::to_wstring(++n) + L".log");
    const std::wstring args = c.logSays.empty() ? c.args : L"/LOG=" + log + L" " + c.args;
    EXPECT_EQ(RunSilently(c.installer, args), c.status);
    machine_.WaitForEveryProgramToEnd();
    if (!c.logSays.empty()) {
      const std::string text = ReadFileBytes(log);
      EXPECT_NE(text.find(Utf8(c.logSays)), std::string::npos) << text;
      EXPECT_NE(text.find(Utf8(c.accessSays)), std::string::npos) << text;
      EXPECT_NE(text.find("exit status: " + std::to_string(c.status) + " ("), std::string::npos) << text;
    }
    if (c.filesIn.empty()) {
      EXPECT_FALSE(ProductListed());
      EXPECT_FALSE(Exists(L"C:\\TAVRO-X"));
    } else {
      EXPECT_TRUE(Exists(c.filesIn + L"\\TAVRO-X.exe"));
    }
  }
  // The read-only file stayed as it was; nothing was written through a
  // link, nor into the file a hard link shares.
  EXPECT_EQ(ReadFileBytes(L"C:\\readonly\\Readme.txt"), "kept");
  EXPECT_EQ(Names(L"C:\\logs"), L"");
  EXPECT_EQ(Names(L"C:\\elsewhere"), L"");
  EXPECT_EQ(ReadFileBytes(L"C:\\precious.txt"), "precious");
}

}  // namespace
