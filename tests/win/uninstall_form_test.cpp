// The uninstaller's window in a window of this program: its pages with what
// a removal shows (a stand-in removal that stops on the progress page for
// its picture: ARTIFACT_DIR/page2.png, page3_with_list.png), and the
// wizard's frame it wears. The real uninstall.exe through its pages:
// tests/e2e/uninstaller_test.cpp.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/crafted_installer.h"
#include "tests/support/screenshot.h"
#include "tests/support/test_paths.h"
#include "tests/support/ui_driver.h"
#include "tests/support/wizard_walk.h"
#include "uninstall/form_ids.h"
#include "installed/removal_win.h"
#include "uninstall/uninstall_form_win.h"
#include "wizard/control_ids.h"
#include "wizard/main_form.h"

namespace testing_support {
namespace {

namespace id = uninstall_ctl;

// The pages with what the removal shows: in a window of this program, whose
// removal is a stand-in that stops on the progress page for its picture.
TEST(UninstallForm, ThePagesAsTheUserSeesThem) {
  auto product = std::make_unique<setup::InstalledProduct>();
  product->record = SampleRecord();
  product->installFolder = "C:\\Program Files\\青岚 TAVRO-X";
  product->ownFile = L"C:\\Program Files\\青岚 TAVRO-X\\uninstall.exe";
  ui::Application app;
  app.Initialize();
  auto form = std::make_unique<TUninstallForm>(app, *product);
  app.ShowMainForm(*form);
  app.ProcessMessages();
  EXPECT_EQ(form->PageCtl.ActivePage(), 0);

  const std::vector<std::string> stays = {"C:\\Program Files\\青岚 TAVRO-X\\我的笔记.txt",
                                          std::string("C:\\Program Files\\青岚 TAVRO-X\\TAVRO-X.exe") +
                                              setup::kAtRestartNote};
  form->Work = [&](setup::RemovalView& view) {
    view.ShowItem("C:\\...\\Default.skin");
    view.SetProgress(40);
    EXPECT_EQ(form->PageCtl.ActivePage(), 1);
    EXPECT_EQ(form->TitleLb.Text(), "正在卸载...");
    EXPECT_EQ(form->SubtitleLb.Text(), "正在删除文件、注册信息和快捷方式");
    EXPECT_EQ(form->ItemLb.Text(), "C:\\...\\Default.skin");
    EXPECT_EQ(form->RemoveProgress.Position(), 40);
    EXPECT_FALSE(form->UninstallBt.Visible());
    EXPECT_FALSE(form->CancelBt.Enabled());
    SavePng(CaptureSettled(AreaOfProgram(GetCurrentProcessId())), ArtifactPath(L"page2.png"));
    // A close request is refused while the removal runs.
    SendMessageW(form->Handle(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindowVisible(form->Handle()));
    setup::RemovalResult result;
    result.stays = stays;
    return result;
  };
  form->UninstallBt.Click();
  app.ProcessMessages();
  EXPECT_EQ(form->PageCtl.ActivePage(), 2);
  EXPECT_EQ(form->ResultLb.Text(), "以下内容未删除：");
  EXPECT_EQ(form->StaysMemo.Text(), stays[0] + "\r\n" + stays[1]);
  EXPECT_TRUE(form->StaysMemo.Visible());
  EXPECT_EQ(form->ExitStatus(), setup::kSomethingStays);
  SaveProgramScreenshot(form->Handle(), ArtifactPath(L"page3_with_list.png"));
  form->CancelBt.Click();
  EXPECT_TRUE(app.Terminated());
}

// The uninstaller's window wears the wizard's frame: the same size, and the
// header, its texts, the page area, the rule and the buttons of the row in
// the same places, classes, fonts, colour and stacking.
TEST(UninstallForm, TheWindowWearsTheWizardsFrame) {
  auto product = std::make_unique<setup::InstalledProduct>();
  product->record = SampleRecord();
  product->installFolder = "C:\\Program Files\\TAVRO-X";
  ui::Application app;
  app.Initialize();
  auto wizard = std::make_unique<TMainForm>(app);
  auto uninstaller = std::make_unique<TUninstallForm>(app, *product);
  const HWND forms[] = {wizard->Handle(), uninstaller->Handle()};

  RECT client[2];
  for (int i = 0; i < 2; ++i) GetClientRect(forms[i], &client[i]);
  EXPECT_EQ(client[1].right, client[0].right);
  EXPECT_EQ(client[1].bottom, client[0].bottom);
  EXPECT_EQ(uninstaller->Header.BackgroundColor(), wizard->Panel1.BackgroundColor());

  const struct {
    const char* name;
    int ids[2];        // the wizard's, the uninstaller's
    bool sizedToText;  // only its place is the frame's
    bool text;         // has a font to compare
  } parts[] = {
      {"header", {ctl::kPanel1, id::kHeader}, false, false},
      {"title", {ctl::kLabel8, id::kTitleLb}, true, true},
      {"subtitle", {ctl::kLabel12, id::kSubtitleLb}, true, true},
      {"presenter", {ctl::kLabel20, id::kPresenterLb}, true, true},
      {"page area", {ctl::kPageCtl, id::kPageCtl}, false, false},
      {"rule", {ctl::kBevel1, id::kBevel}, false, false},
      {"Next / Uninstall", {ctl::kSuiButton2, id::kUninstallBt}, false, true},
      {"Cancel", {ctl::kSuiButton3, id::kCancelBt}, false, true},
  };
  for (const auto& part : parts) {
    SCOPED_TRACE(part.name);
    HWND control[2];
    for (int i = 0; i < 2; ++i) {
      control[i] = FindControl(forms[i], part.ids[i]);
      ASSERT_NE(control[i], nullptr);
    }
    EXPECT_EQ(ClassName(control[1]), ClassName(control[0]));
    EXPECT_EQ(GetParent(control[1]) == forms[1], GetParent(control[0]) == forms[0]);
    const RECT at[] = {RectInParent(control[0]), RectInParent(control[1])};
    EXPECT_EQ(at[1].left, at[0].left);
    EXPECT_EQ(at[1].top, at[0].top);
    EXPECT_EQ(at[1].bottom - at[1].top, at[0].bottom - at[0].top);
    if (!part.sizedToText) {
      EXPECT_EQ(at[1].right, at[0].right);
    }
    if (!part.text) continue;
    LOGFONTW font[2] = {};
    for (int i = 0; i < 2; ++i) {
      const auto handle = reinterpret_cast<HGDIOBJ>(SendMessageW(control[i], WM_GETFONT, 0, 0));
      ASSERT_TRUE(GetObjectW(handle, sizeof font[i], &font[i]));
    }
    EXPECT_STREQ(font[1].lfFaceName, font[0].lfFaceName);
    EXPECT_EQ(font[1].lfHeight, font[0].lfHeight);
    EXPECT_EQ(font[1].lfWeight, font[0].lfWeight);
  }
  // The header lies above everything else of the window.
  EXPECT_EQ(GetWindow(forms[0], GW_CHILD), FindControl(forms[0], ctl::kPanel1));
  EXPECT_EQ(GetWindow(forms[1], GW_CHILD), FindControl(forms[1], id::kHeader));
}

}  // namespace
}  // namespace testing_support
