#pragma once
// TUninstallForm: the uninstaller's one window, built from the wizard's skin
// (the frame: header, page area, rule, button row, outline and shadow;
// decor/skin_win.h). Three pages: confirm
// (Uninstall, Cancel), progress (the item being removed and a bar) and
// finished (what stays, if anything; Finish).
//
// The object holds the product's record: create it on the heap.
#include <functional>

#include "decor/skin_win.h"
#include "ui/application.h"
#include "ui/label.h"
#include "ui/page_control.h"
#include "ui/picture.h"
#include "ui/skinned_buttons.h"
#include "ui/standard_controls.h"
#include "uninstall/uninstall_run_win.h"

class TUninstallForm : public setup::TSkinnedForm {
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
  // First the frame's Rule and PageCtl.
  ui::Page ConfirmSheet, ProgressSheet, DoneSheet;
  ui::Label FolderCaptionLb, FolderLb, HintLb;  // confirm
  ui::Label WorkLb, ItemLb;                     // progress
  ui::ProgressBar RemoveProgress;
  ui::Picture DoneImage;  // finished
  ui::Label ResultLb;
  ui::Memo StaysMemo;
  ui::SkinButton UninstallBt, CancelBt;
  // Last the frame's Header, with TitleLb and SubtitleLb.

  // ---- handlers -------------------------------------------------------
  void UninstallBtClick();
  void CancelBtClick();
  void FormCloseQuery(bool& canClose);

 private:
  void CreateControls();
  void ShowResult(const setup::RemovalResult& result);

  const setup::InstalledProduct& product_;
  setup::ExitStatus exitStatus_ = setup::kCancelled;
  bool working_ = false;
};
