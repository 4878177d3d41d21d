// A product of more files than the record's fixed table holds (320, their
// entries in the record's extension), packed by mksetup (see
// CMakeLists.txt): installed through the wizard from SETUPPACK, and
// silently from a zstd payload after the installer's image, every byte of
// every file checked; then the uninstaller removes it and, after Wine's
// restart, the machine is as it was.
#include <windows.h>

#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <vector>

#include "tests/support/machine_state.h"
#include "tests/support/probes.h"
#include "tests/support/process.h"
#include "tests/support/test_paths.h"
#include "tests/support/ui_driver.h"
#include "tests/support/wine_machine.h"
#include "tests/support/wizard_walk.h"
#include "win/text.h"

namespace {

using namespace testing_support;

constexpr int kFiles = 320;
constexpr Millis kRunTimeout = 300000;
const std::wstring kFolder = L"C:\\TAVRO-M";

// The bytes of file `i` as CMakeLists.txt writes them: its line repeated
// i % 7 + 1 times; every 50th file (49, 99, ...) holds the bytes of file 0.
std::string ManyFileBytes(int i) {
  if (i % 50 == 49) return "file 0\n";
  std::string bytes;
  for (int n = 0; n < i % 7 + 1; ++n) bytes += "file " + std::to_string(i) + "\n";
  return bytes;
}

std::wstring ManyFilePath(int i) {
  return kFolder + L"\\d" + std::to_wstring(i % 10) + L"\\f" + std::to_wstring(i) + L".txt";
}

class ManyFiles : public ::testing::Test {
 protected:
  void SetUp() override { before_ = WineMachine::Snapshot("before"); }

  // A copy of the installer named by `variable`, in a folder of this
  // test's own outside drive C: (its tmp.cx lands beside it).
  static std::wstring CopyOf(const wchar_t* variable, const std::wstring& name) {
    const std::wstring folder = ArtifactPath(name);
    RemoveTree(folder);
    CreateDirectoryW(folder.c_str(), nullptr);
    const std::wstring installer = folder + L"\\" + name + L"-setup.exe";
    const std::wstring packed = ProgramFromEnvironment(variable);
    EXPECT_TRUE(CopyFileW(packed.c_str(), installer.c_str(), FALSE)) << win::Utf8FromWide(packed);
    return installer;
  }

  static void ExpectEveryFileWhole() {
    int wrong = 0;
    for (int i = 0; i < kFiles; ++i) {
      if (ReadFileBytes(ManyFilePath(i)) != ManyFileBytes(i) && ++wrong <= 5) {
        ADD_FAILURE() << win::Utf8FromWide(ManyFilePath(i)) << " does not hold its bytes";
      }
    }
    EXPECT_EQ(wrong, 0);
  }

  // The uninstaller run silently, then Wine restarted: nothing of the
  // product is left, and nothing else changed but Wine's own items.
  void UninstallLeavesNothing() {
    Process uninstall = Process::Start(kFolder + L"\\uninstall.exe", L"/S");
    EXPECT_EQ(uninstall.WaitForExit(kRunTimeout), 0u);
    machine_.WaitForEveryProgramToEnd();
    machine_.Restart();
    const std::vector<std::string> changes = WineMachine::ChangesSince(before_);
    EXPECT_TRUE(changes.empty()) << Lines(changes);
  }

  WineMachine machine_;
  MachineState before_;
};

TEST_F(ManyFiles, ThroughTheWizardFromSetupPack) {
  const std::wstring installer = CopyOf(L"MANY_SETUP", L"many");
  Process wizard = Process::Start(installer, {}, ArtifactPath(L"many"));
  WalkOptions options;
  options.installFolder = kFolder;
  EXPECT_EQ(WalkWizard(WaitForTopLevelWindow(wizard.pid(), kWizardWindowClass), options, std::cout), 0u);
  machine_.WaitForEveryProgramToEnd();
  ExpectEveryFileWhole();
  UninstallLeavesNothing();
}

TEST_F(ManyFiles, SilentlyFromAfterTheImage) {
  const std::wstring installer = CopyOf(L"MANY_AFTER_SETUP", L"many-after");
  const Process run = Process::Start(installer, L"/S /D=" + kFolder, ArtifactPath(L"many-after"));
  EXPECT_EQ(WaitForExitWithoutWindow(run, kRunTimeout, {kWizardWindowClass}), 0u);
  machine_.WaitForEveryProgramToEnd();
  ExpectEveryFileWhole();
  UninstallLeavesNothing();
}

}  // namespace
