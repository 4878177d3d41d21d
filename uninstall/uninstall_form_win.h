#pragma once
// TUninstallForm: the uninstaller's one window, in the wizard's skin (the
// blue header, the rounded outline, the drop shadow). Three pages: confirm
// (Uninstall, Cancel), progress (the item being removed and a bar) and
// finished (what stays, if anything; Finish).
//
// The object holds the product's record: create it on the heap.
#include <functional>
#include <memory>

#include "decor/ufrmShadowFrame.h"
#include "ui/application.h"
#include "ui/form.h"
#include "ui/label.h"
#include "ui/page_control.h"
#include "ui/picture.h"
#include "ui/skinned_buttons.h"
#include "ui/standard_controls.h"
#include "uninstall/uninstall_run_win.h"

class TUninstallForm : public ui::Form {
 public:
  // Builds the window, hidden, on the confirm page, with the product's
  // texts, its shadow and outline. `app` is initialised, owns the window
  // and outlives it; `product` outlives it too.
  TUninstallForm(ui::Application& app, const setup::InstalledProduct& product);
  ~TUninstallForm() override;

  // The program's exit status: cancelled until the removal has run, then
  // whether something stays.
  setup::ExitStatus ExitStatus() const { return exitStatus_; }

  // The removal that the Uninstall button runs, on the progress page; by
  // default setup::UninstallProduct on the product. Tests put their own here.
  std::function<setup::RemovalResult(setup::RemovalView&)> Work;

  // ---- controls, in creation order (later ones lie above) -------------
  ui::Bevel Bevel;
  ui::PageControl PageCtl;
  ui::Page ConfirmSheet, ProgressSheet, DoneSheet;
  ui::Label FolderCaptionLb, FolderLb, HintLb;  // confirm
  ui::Label WorkLb, ItemLb;                     // progress
  ui::ProgressBar RemoveProgress;
  ui::Picture DoneImage;  // finished
  ui::Label ResultLb;
  ui::Memo StaysMemo;
  ui::SkinButton UninstallBt, CancelBt;
  ui::Panel Header;
  ui::Label TitleLb, SubtitleLb;

  // ---- handlers -------------------------------------------------------
  void UninstallBtClick();
  void CancelBtClick();
  void FormCloseQuery(bool& canClose);

 private:
  void CreateControls();
  void ShowHeader(const std::string& title, const std::string& subtitle);
  void ShowResult(const setup::RemovalResult& result);

  ui::Application& app_;
  const setup::InstalledProduct& product_;
  setup::ExitStatus exitStatus_ = setup::kCancelled;
  bool working_ = false;
  std::unique_ptr<setup::TFormShadow> shadow_;
};
