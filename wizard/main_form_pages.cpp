// What each page does when it becomes the visible page: the header texts,
// the page's facts from the record, and the state of the buttons.
#include "installed/texts.h"
#include "ui/application.h"
#include "wizard/main_form.h"
#include "wizard/texts.h"

using setup::field::kIntroText;
using setup::field::kVersionText;

void TMainForm::Sheet0Show() {
  const std::string product = SetupConfig.ProductName();
  NameLb.SetText(product);
  VerLb.SetText(SetupConfig.Text(kVersionText));
  IntroLb.SetText(SetupConfig.Text(kIntroText));
  IntroLb.SetWidth(245);
  IntroLb.SetHeight(80);
  // The window caption and the taskbar title differ by one blank.
  SetText(setup::WizardCaption(product));
  Label8.SetText(Brand.Text(setup::BrandText::kSetupTitle));
  Label12.SetText(setup::WelcomeSubtitle(product));
  suiButton1.Hide();
  app_.SetTitle(setup::WizardTitle(product));
}

void TMainForm::Sheet1Show() {
  suiButton1.Show();
  Label8.SetText(setup::kLicenceTitle);
  Label12.SetText(setup::kLicenceSubtitle);
}

void TMainForm::Sheet2Show() {
  FolderEd.SetText(SetupConfig.InstallFolder());
  Label8.SetText(setup::kFolderTitle);
  Label12.SetText(setup::kFolderSubtitle);
}

void TMainForm::Sheet3Show() {
  FolderLb.SetText(SetupConfig.InstallFolder());
  Label8.SetText(setup::kReadyTitle);
  Label12.SetText(setup::kReadySubtitle);
  FolderLb.SetWidth(200);
}

void TMainForm::Sheet4Show() {
  suiButton1.Hide();
  suiButton2.Hide();
  suiButton3.Enable(false);
  Label8.SetText(setup::kCopyingTitle);
  Label12.SetText(setup::kCopyingSubtitle);
}

void TMainForm::Sheet5Show() {
  suiButton1.Hide();
  suiButton2.Hide();
  Label8.SetText(setup::kFinishedTitle);
  suiButton3.Enable(true);
  suiButton3.SetText(setup::kFinishButton);
  Label12.SetText(setup::kFinishedSubtitle);
  Label6.SetText(setup::RunHint(SetupConfig.ProductName()));
}
