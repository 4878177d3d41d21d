// The main window's layout: every control at its designed place, size,
// font, colour, visibility and text, created in the designed order. The
// frame's controls take their places, fonts and colours from the skin. The
// window is built with the default brand; ShowBrand puts the vendor's in.
#include <windows.h>

#include <algorithm>

#include "assets/resource_ids.h"
#include "installed/texts.h"
#include "ui/image_loading.h"
#include "wizard/control_ids.h"
#include "wizard/main_form.h"
#include "wizard/rules/web_address.h"
#include "wizard/texts.h"
#include "wizard/web_launch.h"

namespace {

using setup::BrandPicture;
using setup::BrandText;
using setup::skin::ButtonPlace;
using setup::skin::TextFont;
using ui::color::kBlack;
using ui::color::kBlue;
using ui::color::kGray;

constexpr setup::TSkinnedForm::FrameIds kFrameIds{.rule = ctl::kBevel1,
                                                  .pageCtl = ctl::kPageCtl,
                                                  .header = ctl::kPanel1,
                                                  .title = ctl::kLabel8,
                                                  .subtitle = ctl::kLabel12,
                                                  .presenter = ctl::kLabel20};

// Where the vendor's parts go that the design has no place for: the
// licence text over the licence picture's area, with room for a page of
// text above the line that asks to read it; the run box under the run hint.
constexpr ui::Rect kLicenseTextRect{24, 26, 478, 118};
constexpr ui::Rect kRunBoxRect{200, 148, 300, 17};
constexpr int kRunBoxGap = 8;  // below the run hint, however many lines it takes
// A vendor's texts keep the designed ones' right edges (the rights notice)
// and the gap to the rule (the site's line).
constexpr int kRightsNoticeRight = 335 + 181;
constexpr int kRuleGap = 133 - (24 + 98);

}  // namespace

TMainForm::TMainForm(ui::Application& app) : TSkinnedForm(app, L"TMainForm", "MainForm", kFrameIds) {
  CreateControls();
  LoadPictures();
  WireEvents();
}

TMainForm::~TMainForm() { DestroyFrame(); }

void TMainForm::CreateControls() {
  Label1.SetFont(ui::Font{}.Face(L"Gadugi").Height(16).Charset(ANSI_CHARSET).Color(kGray));
  Label1.Create(*this, ctl::kLabel1, {24, 236, 98, 19}, brand().Text(BrandText::kSiteLabel));
  CreateRuleAndPageArea();
  CreatePages();

  // Next alone has the GB2312 character set.
  CreateButton(suiButton1, ctl::kSuiButton1, ButtonPlace::kBack, setup::kBackButton, ANSI_CHARSET);
  suiButton1.Hide();
  CreateButton(suiButton2, ctl::kSuiButton2, ButtonPlace::kNext, setup::kNextButton);
  CreateButton(suiButton3, ctl::kSuiButton3, ButtonPlace::kCancel, setup::kCancelButton, ANSI_CHARSET);
  CreateButton(suiButton4, ctl::kSuiButton4, ButtonPlace::kOverNext, setup::kAgreeButton, ANSI_CHARSET);
  suiButton4.Hide();

  // Never shown: clicked by code. They use the window's default font.
  Button1.Create(*this, ctl::kButton1, {8, 256, 75, 25}, "kill up1");
  Button1.Hide();
  Button2.Create(*this, ctl::kButton2, {72, 256, 75, 25}, "kill up2");
  Button2.Hide();
  BPing.Create(*this, ctl::kBPing, {152, 256, 49, 25}, "BPing");
  BPing.Hide();

  // Last, so it lies above the top rows of the page control.
  CreateHeader("PageLb", "PageLb2");
}

void TMainForm::CreatePages() {
  AddPage(Sheet0, ctl::kSheet0, setup::kPageCaptions[0], kGray);
  AddPage(Sheet1, ctl::kSheet1, setup::kPageCaptions[1], kGray);
  AddPage(Sheet2, ctl::kSheet2, setup::kPageCaptions[2], kBlack);
  AddPage(Sheet3, ctl::kSheet3, setup::kPageCaptions[3], kGray);
  AddPage(Sheet4, ctl::kSheet4, setup::kPageCaptions[4], kGray);
  AddPage(Sheet5, ctl::kSheet5, setup::kPageCaptions[5], kGray);

  // Page 0, welcome. The texts of NameLb, VerLb and IntroLb are replaced
  // before the page is first seen.
  Label10.Create(Sheet0, ctl::kLabel10, {168, 76, 51, 17}, setup::kNameCaption);
  Label11.Create(Sheet0, ctl::kLabel11, {168, 100, 51, 17}, setup::kVersionCaption);
  Label9.Create(Sheet0, ctl::kLabel9, {168, 124, 51, 17}, setup::kIntroCaption);
  NameLb.Create(Sheet0, ctl::kNameLb, {230, 76, 138, 17}, "NameLb", true);
  VerLb.Create(Sheet0, ctl::kVerLb, {230, 100, 48, 17}, "VerLb", true);
  IntroLb.Create(Sheet0, ctl::kIntroLb, {230, 124, 142, 17}, "IntroLb", true);
  Label7.Create(Sheet0, ctl::kLabel7, {335, 20, 181, 17}, brand().Text(BrandText::kRightsNotice));

  // Page 1, licence.
  Image2.Create(Sheet1, ctl::kImage2, {208, 40, 217, 89});
  Label19.Create(Sheet1, ctl::kLabel19, {154, 152, 36, 17}, setup::kReadCaption);
  // Blue by design; start-up gives it the grey link colour.
  suiURLLabel1.SetFont(TextFont(kBlue).Underline().Charset(ANSI_CHARSET));
  suiURLLabel1.Create(Sheet1, ctl::kSuiURLLabel1, {192, 152, 96, 17}, setup::kLicenceLink);
  suiURLLabel1.SetUrl(setup::LicenseAddress(brand()));
  // Opened as the desktop's user, as every page the installer opens.
  suiURLLabel1.OpenUrl = [](const std::string& url) { setup::OpenUrlInBrowser(url); };
  Label21.Create(Sheet1, ctl::kLabel21, {290, 152, 204, 17}, setup::kAgreeHint);
  LicenseMemo.SetFont(TextFont(kBlack));
  LicenseMemo.Create(Sheet1, ctl::kLicenseMemo, kLicenseTextRect, "");
  LicenseMemo.Hide();

  // Page 2, choose folder.
  Label16.SetFont(TextFont(kGray));
  Label16.Create(Sheet2, ctl::kLabel16, {184, 86, 243, 17}, setup::kFolderHint, true);
  FolderEd.SetFont(TextFont(kGray));
  FolderEd.Create(Sheet2, ctl::kFolderEd, {184, 108, 226, 23}, "");
  FolderEd.SetImeLanguage(MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED));
  suiImageButton1.Create(Sheet2, ctl::kSuiImageButton1, {410, 109, 39, 25}, "");
  LabelPF.Create(Sheet2, ctl::kLabelPF, {8, 40, 16, 17}, "C:\\");
  LabelPF.Hide();

  // Page 3, ready.
  Label2.Create(Sheet3, ctl::kLabel2, {184, 88, 60, 17}, setup::kReadyCaption);
  Label17.Create(Sheet3, ctl::kLabel17, {184, 112, 72, 17}, setup::kTargetCaption);
  FolderLb.Create(Sheet3, ctl::kFolderLb, {264, 112, 117, 17}, "FolderLb", true);

  // Page 4, copying.
  WorkLb.Create(Sheet4, ctl::kWorkLb, {200, 52, 75, 17}, setup::kWorkCaption, true);
  FNameLb.Create(Sheet4, ctl::kFNameLb, {200, 76, 75, 17}, setup::kFileCaption, true);
  CopyProgress.Create(Sheet4, ctl::kCopyProgress, {200, 104, 300, 18});

  // Page 5, finished. The check box reaches past the page's right edge;
  // the page clips it.
  Image3.Create(Sheet5, ctl::kImage3, {136, 81, 57, 56});
  Label4.Create(Sheet5, ctl::kLabel4, {200, 84, 76, 17}, setup::kInstalledCaption, true);
  Label6.Create(Sheet5, ctl::kLabel6, {200, 108, 245, 17}, "Label6", true);
  StartProgramCb.Create(Sheet5, ctl::kStartProgramCb, {368, 24, 241, 17}, brand().Text(BrandText::kTutorialText),
                        true);
  RunProgramCb.Create(Sheet5, ctl::kRunProgramCb, kRunBoxRect, "", true);
  RunProgramCb.Hide();
}

void TMainForm::LoadPictures() {
  Image2.SetBitmap(ui::DecodeJpeg(ui::RcDataResource(IDR_LICENCE_JPEG)));
  Image3.SetBitmap(ui::LoadBitmapResource(IDB_FINISHED));
  suiImageButton1.SetPictures(ui::LoadBitmapResource(IDB_FOLDER_FILLED),
                              ui::LoadBitmapResource(IDB_FOLDER_OUTLINE));
}

void TMainForm::ShowBrand() {
  const setup::Brand& b = Brand;
  SetBrand(b);
  if (b.Find(BrandText::kSiteLabel)) {
    Label1.SetText(b.Text(BrandText::kSiteLabel));
    const int ruleLeft = std::max(Bevel1.Left(), Label1.Left() + Label1.Width() + kRuleGap);
    const int ruleRight = Bevel1.Left() + Bevel1.Width();
    Bevel1.SetBounds({ruleLeft, Bevel1.Top(), std::max(0, ruleRight - ruleLeft), Bevel1.Height()});
  }
  if (b.Find(BrandText::kRightsNotice)) {
    Label7.SetText(b.Text(BrandText::kRightsNotice));
    Label7.SetBounds({kRightsNoticeRight - Label7.Width(), Label7.Top(), Label7.Width(), Label7.Height()});
  }

  // The licence: the vendor's text in place of the picture, or the
  // vendor's picture in the picture's place.
  if (const std::string* text = b.Find(BrandText::kLicenseText)) {
    LicenseMemo.SetText(*text);
    LicenseMemo.Show();
    Image2.Hide();
  } else if (!b.Picture(BrandPicture::kLicense).empty()) {
    Image2.SetBitmap(ui::DecodePicture(b.Picture(BrandPicture::kLicense)));
  }
  suiURLLabel1.SetUrl(setup::LicenseAddress(b));
  if (suiURLLabel1.Url().empty()) {
    // No address: the words are plain text, not a link.
    suiURLLabel1.SetFont(TextFont(kGray).Charset(ANSI_CHARSET));
    suiURLLabel1.SetHoverColor(kGray);
  }

  if (!b.Picture(BrandPicture::kFinished).empty()) {
    Image3.SetBitmap(ui::DecodePicture(b.Picture(BrandPicture::kFinished)));
  }
  StartProgramCb.SetText(b.Text(BrandText::kTutorialText));
  StartProgramCb.SetVisible(!setup::TutorialAddress(b, SetupConfig.ProductName()).empty());
  if (b.Find(BrandText::kRunAfterInstall)) {
    RunProgramCb.SetText(setup::RunBoxText(b, SetupConfig.ProductName()));
    RunProgramCb.Show();
  }
}

void TMainForm::WireEvents() {
  OnCloseQuery = [this](bool& canClose) { FormCloseQuery(canClose); };
  OnDestroy = [this] { FormDestroy(); };
  Sheet0.OnShow = [this] { Sheet0Show(); };
  Sheet1.OnShow = [this] { Sheet1Show(); };
  Sheet2.OnShow = [this] { Sheet2Show(); };
  Sheet3.OnShow = [this] { Sheet3Show(); };
  Sheet4.OnShow = [this] { Sheet4Show(); };
  Sheet5.OnShow = [this] { Sheet5Show(); };
  suiButton1.OnClick = [this] { PrevBtClick(); };
  suiButton2.OnClick = [this] { NextBtClick(); };
  suiButton3.OnClick = [this] { CancelBtClick(); };
  suiButton4.OnClick = [this] { suiButton4Click(); };
  suiImageButton1.OnClick = [this] { suiImageButton1Click(); };
  Button1.OnClick = [this] { Button1Click(); };
  Button2.OnClick = [this] { Button2Click(); };
  BPing.OnClick = [this] { BPingClick(); };
}
