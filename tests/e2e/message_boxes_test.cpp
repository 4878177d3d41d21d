// The wizard's message boxes that come from start-up and from the engine, as
// the user meets them in real installers: each with its caption, text,
// buttons, default button and icon (the folder notices, the Cancel
// question and the close request are checked so in navigation_test). And
// what is left after an error that the engine does not handle itself.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "package/framing.h"
#include "tests/support/probes.h"
#include "tests/support/screenshot.h"
#include "tests/support/wizard_session.h"

namespace testing_support {
namespace {

const std::wstring kUninstallKeyOfBadName = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\TAVRO|X";

class MessageBoxesTest : public ::testing::Test {
 protected:
  void SetUp() override { ForgetInstallation(); }
  void TearDown() override {
    ForgetInstallation();
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, kUninstallKeyOfBadName.c_str());
  }

  // A fresh folder of the scratch folder for one installer.
  std::wstring NewFolder() {
    const std::wstring folder = scratch_.path() + L"\\" + std::to_wstring(folders_++);
    if (!CreateDirectoryW(folder.c_str(), nullptr)) throw setup::Error("cannot create a folder");
    return folder;
  }

  Process StartInstaller(const setup::PackageResources& package) { return StartInstallerIn(NewFolder(), package); }

  ScratchFolder scratch_{L"boxes"};
  int folders_ = 0;
};

TEST_F(MessageBoxesTest, StartUpQuestionsAndTheFileNoticeCarryTheirFlags) {
  const std::wstring target = scratch_.path() + L"\\目标";
  const std::wstring locked = target + L"\\Readme.txt";

  struct Case {
    const char* what;
    std::function<Process()> reach;  // starts an installer and leads it to the box
    std::string text;
    UINT flags;
    int answer;
  };
  const Case cases[] = {
      {"the reinstall question",
       [&] {
         SetRegNumber(HKEY_LOCAL_MACHINE, L"Software\\TestVendor\\TAVRO-X", L"Setup", 1);
         return StartInstaller(SmallPackage());
       },
       "   青岚提示：青岚星软件已经安装,覆盖原来以前的吗？        ", MB_YESNO | MB_ICONQUESTION, IDNO},
      {"the damaged package question",
       [&] {
         setup::PackageResources package = SmallPackage();
         package.setupPack = setup::DeflateFramed(Bytes("readmf" "program"));
         return StartInstaller(package);
       },
       "   青岚提示：文件资源校核不完整,继续吗？      ", MB_YESNO | MB_ICONQUESTION, IDNO},
      {"the notice of a file that cannot be written",
       [&] {
         CreateDirectoryW(target.c_str(), nullptr);
         WriteFileBytes(locked, "old");
         SetFileAttributesW(locked.c_str(), FILE_ATTRIBUTE_READONLY);
         WizardSession wizard(NewFolder(), SmallPackage());
         wizard.GoTo(3, target);
         wizard.Press("suiButton2");
         return std::move(wizard.process());
       },
       "安装下列文件时发生错误，\r\n建议重新启动后再次安装!\r\n" + win::GbkFromWide(locked), MB_OK | MB_ICONINFORMATION,
       IDOK},
  };
  int shot = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ForgetInstallation();
    Process installer = c.reach();
    const Box box = WaitForBox(installer.pid());
    EXPECT_EQ(FlagsMismatches(box, L" TAVRO", c.text, c.flags), "");
    SavePng(CaptureSettled(AreaOfProgram(installer.pid())), ArtifactPath(L"box" + std::to_wstring(shot++) + L".png"));
    AnswerMessageBox(box.window, c.answer);
  }
}

// A folder where "G_ls.cx" should be written makes the record file
// impossible: the error escapes the engine and is reported with the
// application's title, an error icon and OK. The wizard stays on the copying
// page with Back and Next hidden and Cancel disabled, and a close request
// then ends it without a question.
TEST_F(MessageBoxesTest, AnErrorThatEscapesTheEngineLeavesACopyingPageThatClosesAtOnce) {
  setup::SetupConfig record = SampleRecord();
  record.SetFile(0, {"\\Readme.txt", 0, 1, 0, 0});
  const std::wstring target = scratch_.path() + L"\\目标";
  ASSERT_TRUE(CreateDirectoryW(target.c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryW((target + L"\\G_ls.cx").c_str(), nullptr));

  WizardSession wizard(NewFolder(), setup::BuildPackage(record, {Bytes("readme")}));
  wizard.GoTo(3, target);
  wizard.Press("suiButton2");
  const Box box = WaitForBox(wizard.pid());
  EXPECT_EQ(box.content.caption, L"TAVRO-X 安装向导");
  EXPECT_NE(box.content.text.find(L"\\目标\\G_ls.cx\""), std::wstring::npos) << Quote(box.content.text);
  EXPECT_EQ(box.content.buttons, std::vector<int>{IDOK});
  EXPECT_EQ(MessageBoxIcon(box.window), static_cast<UINT>(MB_ICONHAND));
  SaveProgramScreenshot(wizard.main(), ArtifactPath(L"escaped-error.png"));
  AnswerMessageBox(box.window, IDOK);

  // What the engine did before the error stays done.
  EXPECT_EQ(ReadFileBytes(target + L"\\Readme.txt"), "readme");
  wizard.Arrive(4);
  EXPECT_EQ(LookMismatches(wizard.main(), 4, Agree::kAway), "");
  EXPECT_EQ(FindMessageBox(wizard.pid()), nullptr);
  ASSERT_TRUE(SendCloseRequest(wizard.main()));
  wizard.ExpectEnded();
}

}  // namespace
}  // namespace testing_support
