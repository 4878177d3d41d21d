// The copying page as the installation engine drives it, on a real main
// window: the step and the file name take their text at 300 pixels wide,
// the bar its position, the notice of a file that failed its caption and
// icon. The file name and the bar are shown at the display's pace; the
// file loop's end and a notice find them showing the latest.
#include "wizard/copying_page.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "install/install_engine.h"
#include "shell/path_text.h"
#include "tests/support/test_paths.h"
#include "ui/application.h"
#include "win/text.h"
#include "wizard/main_form.h"

namespace {

class CopyingPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app_.Initialize();
    app_.SetMessageBoxHook([this](const std::wstring& text, const std::wstring& caption, UINT flags) {
      notice_ = win::GbkFromWide(text) + "|" + win::GbkFromWide(caption) + "|" + std::to_string(flags);
      return IDOK;
    });
    form_ = std::make_unique<TMainForm>(app_);
    app_.ShowMainForm(*form_);
    form_->PageCtl.SetActivePage(4);
    app_.ProcessMessages();
  }

  ui::Application app_;
  std::unique_ptr<TMainForm> form_;
  std::string notice_;
};

TEST_F(CopyingPageTest, FileNamesOfAnyLengthKeepTheWidth) {
  CopyingPage page(*form_);
  // Long after short and short after long: the label must not keep the
  // size its previous text had.
  const char* names[] = {"C:\\a.txt", "C:\\...\\帮助文档12.chm", "C:\\...\\一个很长很长很长的文件名称.txt", "C:\\b"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    page.ShowFileName(name);
    page.FilesDone();  // on the screen now, not at the next frame
    EXPECT_EQ(form_->FNameLb.Text(), name);
    EXPECT_EQ(form_->FNameLb.Width(), 300);
    EXPECT_TRUE(form_->FNameLb.Visible());
  }
  page.HideFileName();
  EXPECT_FALSE(form_->FNameLb.Visible());
}

TEST_F(CopyingPageTest, StepProgressAndNotice) {
  CopyingPage page(*form_);
  // The engine's steps as the page names them, byte for byte.
  const std::pair<setup::InstallStep, const char*> steps[] = {
      {setup::InstallStep::kCopyingFiles, "正在复制文件..."},
      {setup::InstallStep::kRegistering, "正在注册相关信息..."},
      {setup::InstallStep::kCreatingShortcuts, "正在创建快捷方式..."},
  };
  for (const auto& [step, text] : steps) {
    page.ShowStep(step);
    EXPECT_EQ(form_->WorkLb.Text(), text);
    EXPECT_EQ(form_->WorkLb.Width(), 300);
  }

  for (const int position : {0, 16, 16, 83}) {
    page.SetProgress(position);
    page.FilesDone();
    EXPECT_EQ(form_->CopyProgress.Position(), position);
  }

  page.ReportFileError("C:\\x\\a.txt");
  EXPECT_EQ(notice_, "安装下列文件时发生错误，\r\n建议重新启动后再次安装!\r\nC:\\x\\a.txt| TAVRO|64");
}

// Six files, the third of which cannot be written (a folder holds its
// name): while its notice is up the page names that file, with the bar
// where the second file left it; after the loop, the last file and 83.
TEST_F(CopyingPageTest, TheNoticeAndTheEndFindThePageShowingTheirFile) {
  testing_support::ScratchFolder scratch(L"copying");
  const std::string folder = win::GbkFromWide(scratch.path());
  setup::SetupConfig record;
  record.SetText(setup::field::kInstallFolder, folder);
  for (int i = 0; i < 6; ++i) record.SetFile(i, {"\\file" + std::to_string(i) + ".txt", 0, 1, i, 1});
  record.SetInt(setup::field::kFileCount, 6);
  const std::vector<uint8_t> payload = {'a', 'b', 'c', 'd', 'e', 'f'};
  ASSERT_TRUE(CreateDirectoryW((scratch.path() + L"\\file2.txt").c_str(), nullptr));
  auto shown = [&](int i) { return setup::ShortenPath(folder + "\\file" + std::to_string(i) + ".txt", 40); };

  std::vector<std::string> namesDuringNotices;
  std::vector<int> barDuringNotices;
  app_.SetMessageBoxHook([&](const std::wstring&, const std::wstring&, UINT) {
    namesDuringNotices.push_back(form_->FNameLb.Text());
    barDuringNotices.push_back(form_->CopyProgress.Position());
    return IDOK;
  });
  CopyingPage page(*form_);
  setup::InstallFiles({record, setup::StoredPayload(payload), {}}, page);

  EXPECT_EQ(namesDuringNotices, std::vector<std::string>{shown(2)});
  EXPECT_EQ(barDuringNotices, std::vector<int>{16});
  EXPECT_EQ(form_->FNameLb.Text(), shown(5));
  EXPECT_EQ(form_->CopyProgress.Position(), 83);
  EXPECT_TRUE(form_->FNameLb.Visible());
}

}  // namespace
