#include "uninstall/uninstall_form_win.h"

#include <windows.h>

#include "assets/resource_ids.h"
#include "installed/product_programs_win.h"
#include "shell/path_text.h"
#include "ui/image_loading.h"
#include "uninstall/form_ids.h"
#include "uninstall/texts.h"
#include "win/text.h"

namespace {

using setup::skin::ButtonPlace;
using setup::skin::TextFont;
using ui::color::kBlack;
using ui::color::kGray;
namespace id = uninstall_ctl;

constexpr setup::TSkinnedForm::FrameIds kFrameIds{.rule = id::kBevel,
                                                  .pageCtl = id::kPageCtl,
                                                  .header = id::kHeader,
                                                  .title = id::kTitleLb,
                                                  .subtitle = id::kSubtitleLb,
                                                  .presenter = id::kPresenterLb};

enum Page { kConfirm, kProgress, kDone };

// The progress page as the removal sees it: every change painted at once,
// and the window's messages handled after each step, so that it can be
// moved and shows what it painted (Wine hands a window's painting to the
// screen only while its thread handles messages). Its buttons are disabled
// and a close request is refused meanwhile.
class ProgressPage : public setup::RemovalView {
 public:
  ProgressPage(TUninstallForm& form, ui::Application& app) : f_(form), app_(app) {}
  void ShowItem(const std::string& text) override {
    f_.ItemLb.SetText(text);
    f_.ItemLb.SetWidth(300);
    f_.ItemLb.Repaint();
  }
  void SetProgress(int position) override {
    f_.RemoveProgress.SetPosition(position);
    f_.RemoveProgress.Repaint();
    app_.ProcessMessages();
  }

 private:
  TUninstallForm& f_;
  ui::Application& app_;
};

std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += (text.empty() ? "" : "\r\n") + line;
  return text;
}

}  // namespace

TUninstallForm::TUninstallForm(ui::Application& app, const setup::InstalledProduct& product)
    : TSkinnedForm(app, L"TUninstallForm", setup::UninstallTitle(product.record.config.ProductName()), kFrameIds), product_(product) {
  const std::string name = product.record.config.ProductName();
  CreateControls();
  Work = [this](setup::RemovalView& view) { return setup::UninstallProduct(product_, view); };
  OnCloseQuery = [this](bool& canClose) { FormCloseQuery(canClose); };
  UninstallBt.OnClick = [this] { UninstallBtClick(); };
  CancelBt.OnClick = [this] { CancelBtClick(); };

  app.SetTitle(setup::UninstallTitle(name));
  SetBrand(product.record.brand);
  ShowHeader(setup::UninstallTitle(name), setup::ConfirmSubtitle(name));
  FolderLb.SetText(product.installFolder);
  Decorate();
}

TUninstallForm::~TUninstallForm() { DestroyFrame(); }

void TUninstallForm::CreateControls() {
  CreateRuleAndPageArea();
  AddPage(ConfirmSheet, id::kConfirmSheet, setup::kConfirmPageCaption, kGray);
  AddPage(ProgressSheet, id::kProgressSheet, setup::kProgressPageCaption, kGray);
  AddPage(DoneSheet, id::kDoneSheet, setup::kDonePageCaption, kGray);

  FolderCaptionLb.Create(ConfirmSheet, id::kFolderCaptionLb, {136, 48, 72, 17}, setup::kFolderCaption);
  FolderLb.SetFont(TextFont(kBlack));
  FolderLb.Create(ConfirmSheet, id::kFolderLb, {136, 72, 360, 17}, "", true);
  HintLb.Create(ConfirmSheet, id::kHintLb, {136, 128, 240, 17}, setup::kConfirmHint);

  WorkLb.Create(ProgressSheet, id::kWorkLb, {200, 52, 75, 17}, setup::kRemovingCaption);
  ItemLb.Create(ProgressSheet, id::kItemLb, {200, 76, 300, 17}, "", true);
  RemoveProgress.Create(ProgressSheet, id::kRemoveProgress, {200, 104, 300, 18});

  DoneImage.Create(DoneSheet, id::kDoneImage, {136, 81, 57, 56});
  const std::span<const uint8_t> finished = product_.record.brand.Picture(setup::BrandPicture::kFinished);
  DoneImage.SetBitmap(finished.empty() ? ui::LoadBitmapResource(IDB_FINISHED) : ui::DecodePicture(finished));
  ResultLb.SetFont(TextFont(kBlack));
  ResultLb.Create(DoneSheet, id::kResultLb, {200, 84, 300, 17}, "", true);
  StaysMemo.SetFont(TextFont(kBlack));
  StaysMemo.Create(DoneSheet, id::kStaysMemo, {136, 56, 374, 112}, "");
  StaysMemo.Hide();

  CreateButton(UninstallBt, id::kUninstallBt, ButtonPlace::kNext, setup::kUninstallButton);
  CreateButton(CancelBt, id::kCancelBt, ButtonPlace::kCancel, setup::kCancelButton);

  // Last, so it lies above the top rows of the page control.
  CreateHeader("", "");
}

void TUninstallForm::UninstallBtClick() {
  if (working_ || PageCtl.ActivePage() != kConfirm) return;
  // The product's running programs are ended before anything is removed:
  // the user says so first, or nothing is done (status "cancelled").
  const std::vector<std::wstring> running = setup::RunningProductPrograms(product_.installFolder);
  if (!running.empty() && Ask(setup::EndProgramsQuestion(running), MB_YESNO | MB_ICONQUESTION) != IDYES) {
    app_.Terminate();
    return;
  }
  working_ = true;
  UninstallBt.Hide();
  CancelBt.Enable(false);
  PageCtl.SetActivePage(kProgress);
  ShowHeader(setup::kProgressTitle, setup::kProgressSubtitle);
  PageCtl.Repaint();
  Header.Repaint();
  ProgressPage view(*this, app_);
  setup::RemovalResult result;
  try {
    result = Work(view);
  } catch (...) {
    // Reported by the form's error report; what the removal did stays done.
    working_ = false;
    exitStatus_ = setup::kSomethingStays;
    result.stays.push_back(setup::kNotAllRemovedLine);
    ShowResult(result);
    throw;
  }
  working_ = false;
  exitStatus_ = setup::StatusOf(result);
  ShowResult(result);
}

void TUninstallForm::ShowResult(const setup::RemovalResult& result) {
  PageCtl.SetActivePage(kDone);
  ShowHeader(setup::kDoneTitle, setup::kDoneSubtitle);
  if (exitStatus_ == setup::kAllRemoved) {
    ResultLb.SetText(setup::AllRemovedText(product_.record.config.ProductName()));
  } else {
    DoneImage.Hide();
    ResultLb.SetBounds({136, 32, 374, 17});
    ResultLb.SetText(setup::kStaysCaption);
    StaysMemo.SetText(Lines(result.stays));
    StaysMemo.Show();
  }
  CancelBt.SetText(setup::kFinishButton);
  CancelBt.Enable(true);
}

void TUninstallForm::CancelBtClick() {
  if (working_) return;
  app_.Terminate();  // on the confirm page the status is still "cancelled"
}

void TUninstallForm::FormCloseQuery(bool& canClose) { canClose = !working_; }
