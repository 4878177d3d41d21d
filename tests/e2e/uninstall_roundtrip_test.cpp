// The uninstaller's round trip, for real: the demo product installed
// through its wizard, then uninstalled (through the uninstaller's pages, or
// silently with /S), then Wine restarted so that what was left for the next
// restart is removed. The state of the machine afterwards (both registry
// hives, all of drive C:) must be the state before, apart from the few
// items Wine itself changes (kWineChanges).
//
// Each round trip runs in a fresh prefix of its own (see CMakeLists.txt).
// The snapshot's own checks share one: Wine alone, across the same kind of
// steps, changes nothing but the listed items; and a product left installed
// is listed item by item, so the round trip can fail.
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <optional>

#include "base/error.h"
#include "tests/support/machine_state.h"
#include "tests/support/probes.h"
#include "tests/support/process.h"
#include "tests/support/test_paths.h"
#include "tests/support/ui_driver.h"
#include "tests/support/wine_machine.h"
#include "tests/support/wizard_session.h"
#include "tests/support/wizard_walk.h"
#include "win/text.h"

namespace {

using namespace testing_support;

// The captions of the uninstaller's buttons.
constexpr wchar_t kUninstallButton[] = L"卸载";
constexpr wchar_t kFinishButton[] = L"完成";

// From the first page to the end of a removal, with a product's files
// to end and remove.
constexpr Millis kUninstallTimeout = 120000;

// Where the demo's keys lie, as the snapshot names them (the stored tree).
const std::string kSoftware = kStoredSoftware;
const std::string kUninstallEntry = kSoftware + "Microsoft\\Windows\\CurrentVersion\\Uninstall\\TAVRO-X";

// The products of the round trips (ROUNDTRIP_PRODUCT; none: the demo): the
// demo, and the demo under a group name at the edge of what the engine
// makes, which the uninstaller must remove whole too.
struct RoundTripProduct {
  const wchar_t* name;
  const wchar_t* productName;  // its group and its uninstall entry's key
};
constexpr RoundTripProduct kProducts[] = {
    {L"", L"TAVRO-X"},
    {L"group_name", L"青岚 乗 TAVRO-X"},  // a blank, Chinese, 乗's second byte a backslash byte
};

std::wstring ProductName() {
  const std::wstring asked = EnvVar(L"ROUNDTRIP_PRODUCT");
  for (const RoundTripProduct& p : kProducts) {
    if (asked == p.name) return p.productName;
  }
  throw setup::Error("no round trip product " + win::Utf8FromWide(asked));
}

std::string ShellFolder(int csidl) {
  wchar_t path[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path))) {
    throw setup::Error("no shell folder " + std::to_string(csidl));
  }
  return win::Utf8FromWide(path);
}

BOOL CALLBACK CollectChild(HWND child, LPARAM all) {
  try {
    reinterpret_cast<std::vector<HWND>*>(all)->push_back(child);
    return TRUE;
  } catch (...) {  // nothing unwinds through the system's frames
    return FALSE;
  }
}

// The visible button captioned `caption` anywhere below `window`; nullptr
// when there is none.
HWND ButtonOf(HWND window, std::wstring_view caption) {
  std::vector<HWND> children;
  EnumChildWindows(window, CollectChild, reinterpret_cast<LPARAM>(&children));
  for (HWND child : children) {
    if (_wcsicmp(ClassName(child).c_str(), L"Button") == 0 && IsShown(child) && Text(child) == caption) return child;
  }
  return nullptr;
}

// Waits until a window of the uninstaller, in whichever of its processes,
// shows the button `caption` enabled. Fails at once, naming it, when a
// message box comes instead.
HWND WaitForUninstallerButton(std::wstring_view caption, Millis timeout) {
  HWND found = nullptr;
  WaitUntil(
      [&] {
        if (HWND box = FindMessageBox(0)) {
          const MessageBoxContent content = ReadMessageBox(box);
          throw setup::Error("a message box " + Quote(content.caption) + " came: " + Quote(content.text));
        }
        for (HWND window : TopLevelWindows(0)) {
          if (ClassName(window) != kUninstallWindowClass) continue;
          found = ButtonOf(window, caption);
          if (found && IsEnabled(found)) return true;
        }
        return false;
      },
      timeout, "the uninstaller's button " + Quote(caption));
  return found;
}

class RoundTripBase : public ::testing::Test {
 protected:
  void SetUp() override {
    // The installer runs from a folder outside drive C: (its tmp.cx lands
    // beside it), one of this test's own.
    const std::wstring folder = EnvVar(L"ARTIFACT_DIR");
    ASSERT_FALSE(folder.empty());
    installer_ = folder + L"\\demo-setup.exe";
    const std::wstring demo = ProgramFromEnvironment(L"DEMO_SETUP");
    ASSERT_TRUE(CopyFileW(demo.c_str(), installer_.c_str(), FALSE)) << win::Utf8FromWide(demo);

    before_ = machine_.Snapshot("before");
  }

  void Log(const std::string& step, DWORD start) {
    std::cout << step << " (" << (GetTickCount() - start) << " ms)" << std::endl;
  }

  // Installs the demo through its wizard into the folder it proposes;
  // returns the uninstaller as the uninstall entry names it.
  std::wstring InstallDemo() {
    const DWORD start = GetTickCount();
    Process wizard = Process::Start(installer_, {}, EnvVar(L"ARTIFACT_DIR"));
    HWND main = WaitForTopLevelWindow(wizard.pid(), kWizardWindowClass);
    EXPECT_EQ(WalkWizard(main, WalkOptions{}, std::cout), 0u);
    machine_.WaitForEveryProgramToEnd();
    Log("installed", start);
    // The group the engine made, which the uninstaller must remove with the rest.
    EXPECT_TRUE(Exists(win::WideFromUtf8(ShellFolder(CSIDL_PROGRAMS)) + L"\\" + ProductName()));

    const std::optional<std::wstring> command = RegText(
        HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + ProductName(), L"UninstallString");
    if (!command) throw setup::Error("the uninstall entry has no UninstallString");
    std::wstring uninstaller = *command;
    if (uninstaller.size() > 2 && uninstaller.front() == L'"' && uninstaller.back() == L'"') {
      uninstaller = uninstaller.substr(1, uninstaller.size() - 2);
    }
    std::cout << "the uninstaller: " << win::Utf8FromWide(uninstaller) << std::endl;
    return uninstaller;
  }

  // Wine's restart, then what differs from the state before.
  std::vector<std::string> ChangesAfterARestart() {
    machine_.Restart();
    return machine_.ChangesSince(before_);
  }

  WineMachine machine_;
  std::wstring installer_;
  MachineState before_;
};

using UninstallRoundTrip = RoundTripBase;

TEST_F(UninstallRoundTrip, ThroughItsPagesLeavesTheMachineAsItWas) {
  const std::wstring uninstaller = InstallDemo();

  const DWORD start = GetTickCount();
  Process started = Process::Start(uninstaller);
  Click(WaitForUninstallerButton(kUninstallButton, kWindowTimeout));
  HWND finish = WaitForUninstallerButton(kFinishButton, kUninstallTimeout);
  SaveProgramScreenshot(GetAncestor(finish, GA_ROOT), ArtifactPath(L"finished.png"));
  Click(finish);
  EXPECT_EQ(started.WaitForExit(kUninstallTimeout), 0u);
  machine_.WaitForEveryProgramToEnd();
  Log("uninstalled through its pages", start);

  const std::vector<std::string> changes = ChangesAfterARestart();
  EXPECT_TRUE(changes.empty()) << "the machine is not as it was:\n" << Lines(changes);
}

TEST_F(UninstallRoundTrip, SilentLeavesTheMachineAsItWas) {
  const std::wstring uninstaller = InstallDemo();

  const DWORD start = GetTickCount();
  Process started = Process::Start(uninstaller, L"/S");
  // No window and no question on the way.
  EXPECT_EQ(WaitForExitWithoutWindow(started, kUninstallTimeout, {kUninstallWindowClass, kMessageBoxClass}), 0u);
  machine_.WaitForEveryProgramToEnd();
  Log("uninstalled with /S", start);

  const std::vector<std::string> changes = ChangesAfterARestart();
  EXPECT_TRUE(changes.empty()) << "the machine is not as it was:\n" << Lines(changes);
}

using MachineSnapshotTest = RoundTripBase;

// The steps of a round trip with nothing installed: a program with a
// window and a message box started and ended, a file marked for removal at
// the next restart, Wine's restart. What changes is Wine's own doing.
TEST_F(MachineSnapshotTest, WineAloneChangesOnlyTheListedItems) {
  Process standIn = Process::Start(ProgramFromEnvironment(L"UI_STANDIN"));
  HWND main = WaitForTopLevelWindow(standIn.pid(), kWizardWindowClass);
  Click(Control(main, "suiButton3"));
  AnswerMessageBox(WaitForMessageBox(standIn.pid()), IDYES);
  EXPECT_EQ(standIn.WaitForExit(), 2u);  // Cancel answered Yes

  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  const std::wstring marked = std::wstring(temp) + L"removed at restart.tmp";
  WriteFileBytes(marked, "in use");
  ASSERT_TRUE(MoveFileExW(marked.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT));
  machine_.WaitForEveryProgramToEnd();

  const std::vector<std::string> changes = ChangesAfterARestart();
  EXPECT_TRUE(changes.empty()) << "Wine changed more than the list says:\n" << Lines(changes);
}

// The control: the demo installed and left in place, even across a restart,
// is listed: its files and folders, its keys and values in the installer's
// registry view, its shortcuts on the desktop and in the Programs menu.
TEST_F(MachineSnapshotTest, AnInstalledProductIsListed) {
  InstallDemo();
  const std::vector<std::string> changes = ChangesAfterARestart();
  std::cout << "what the installation left:\n" << Lines(changes);

  const std::string desktop = ShellFolder(CSIDL_DESKTOPDIRECTORY);
  const std::string group = ShellFolder(CSIDL_PROGRAMS) + "\\TAVRO-X";
  const std::string uninstallShortcut = win::Utf8FromWide(L"\\卸载TAVRO-X.lnk");
  const std::string expected[] = {
      "added folder C:\\TAVRO-X",
      "added file C:\\TAVRO-X\\TAVRO-X.exe: ",
      "added folder C:\\TAVRO-X\\Skins",
      "added file C:\\TAVRO-X\\Skins\\Default.skin: ",
      "added file C:\\TAVRO-X\\G_ls.cx: ",
      "added file " + desktop + "\\TAVRO-X.lnk: ",
      "added folder " + group,
      "added file " + group + "\\TAVRO-X.lnk: ",
      "added file " + group + uninstallShortcut + ": ",
      "added key " + kSoftware + "Zentak",
      "added value " + kSoftware + "Zentak [Site]: ",
      "added key " + kSoftware + "Zentak\\TAVRO-X",
      "added value " + kSoftware + "Zentak\\TAVRO-X [Folder]: REG_SZ \"C:\\\\TAVRO-X\"",
      "added key " + kUninstallEntry,
      "added value " + kUninstallEntry + " [UninstallString]: ",
  };
  for (const std::string& item : expected) {
    const bool listed = std::any_of(changes.begin(), changes.end(), [&](const std::string& line) {
      return line == item || (item.back() == ' ' && line.rfind(item, 0) == 0);
    });
    EXPECT_TRUE(listed) << "not listed: " << item;
  }
}

}  // namespace
