#pragma once
// TMainForm: the installer's one window, built from the skin (the frame:
// header, page area, rule, button row, outline and shadow). It holds every
// control of the layout (main_form_layout.cpp), the state that start-up
// builds (setup::StartUpState, wizard/startup.h), and the event handlers:
// the page show handlers (main_form_pages.cpp) and the rest
// (main_form_handlers.cpp).
//
// The object is large (it holds the whole record): create it on the heap.
#include <exception>
#include <memory>
#include <string>

#include "decor/skin_win.h"
#include "install/earlier_installation_win.h"
#include "package/package_source_win.h"
#include "ui/application.h"
#include "ui/label.h"
#include "ui/page_control.h"
#include "ui/picture.h"
#include "ui/skinned_buttons.h"
#include "ui/standard_controls.h"
#include "wizard/startup.h"

class TMainForm : public setup::TSkinnedForm, public setup::StartUpState {
 public:
  // Builds the hidden window with all its controls, design texts and
  // pictures, and wires the handlers. `app` is initialised, owns the window
  // and outlives it. FormCreate is not called here: the program entry calls
  // it next, so a window can also be built without a package.
  explicit TMainForm(ui::Application& app);
  // Removes the drop shadow, runs FormDestroy, then destroys the window.
  ~TMainForm() override;

  // The application the window belongs to: its title, message boxes and
  // termination.
  ui::Application& App() const;

  // ---- state (beside start-up's) -------------------------------------
  bool InstallInProgress = false;
  // The error that ended start-up, reported again on an attempt to install
  // (the error itself, so that its text keeps its encoding).
  std::exception_ptr StartUpError;

  // ---- controls, in creation order (later ones lie above) -------------
  // The skin's frame controls under their design names (PageCtl keeps its).
  ui::Bevel& Bevel1 = Rule;
  ui::Panel& Panel1 = Header;
  ui::Label& Label8 = TitleLb;      // page title
  ui::Label& Label12 = SubtitleLb;  // page subtitle
  ui::Label& Label20 = PresenterLb;

  ui::Label Label1;  // the maker's host name; then Bevel1 and PageCtl
  ui::Page Sheet0, Sheet1, Sheet2, Sheet3, Sheet4, Sheet5;
  // Page 0, welcome.
  ui::Label Label10, Label11, Label9, NameLb, VerLb, IntroLb, Label7;
  // Page 1, licence.
  ui::Picture Image2;
  ui::Label Label19;
  ui::LinkLabel suiURLLabel1;
  ui::Label Label21;
  ui::Memo LicenseMemo;  // hidden: the vendor's licence text shows here instead of Image2
  // Page 2, choose folder.
  ui::Label Label16;
  ui::Edit FolderEd;
  ui::PictureButton suiImageButton1;
  ui::Label LabelPF;  // hidden: holds the default drive root
  // Page 3, ready.
  ui::Label Label2, Label17, FolderLb;
  // Page 4, copying.
  ui::Label WorkLb, FNameLb;
  ui::ProgressBar CopyProgress;
  // Page 5, finished.
  ui::Picture Image3;
  ui::Label Label4, Label6;
  ui::CheckBox StartProgramCb;
  ui::CheckBox RunProgramCb;  // hidden: shown when the vendor names a program to run
  // Navigation: Back, Next, Cancel (Finish on page 5), Agree.
  ui::SkinButton suiButton1, suiButton2, suiButton3, suiButton4;
  // Hidden commands, clicked by code only.
  ui::Button Button1, Button2, BPing;
  // Then the header, Panel1, with Label8, Label12 and Label20.

  // ---- handlers -------------------------------------------------------
  // Start-up, from the installer's package (which must stay loaded while
  // the window lives).
  void FormCreate(const setup::PackageSource& package);
  void FormDestroy();
  void FormCloseQuery(bool& canClose);
  void Sheet0Show();
  void Sheet1Show();
  void Sheet2Show();
  void Sheet3Show();
  void Sheet4Show();
  void Sheet5Show();
  void PrevBtClick();
  void NextBtClick();
  void CancelBtClick();
  void suiButton4Click();
  void suiImageButton1Click();
  void Button1Click();
  void Button2Click();
  void BPingClick();

  // The notice about a file the installation could not write.
  void ShowFileErrorNotice(const std::string& text);

  // Shows the vendor's brand (StartUpState::Brand): the skin's parts, the
  // site's line, the rights notice, the licence and its link, the finished
  // page's picture, the tutorial box and the run box.
  void ShowBrand();
  // The facts the start-up questions' placeholders stand for.
  setup::QuestionFacts StartUpFacts() const;

 private:
  void RunStartUp(const setup::PackageSource& package);
  void ValidateFolder();
  void InstallAndFinish();
  // Whether the user lets the product's running programs be ended before
  // an upgrade removes the earlier version (asked only when one runs).
  bool ConfirmEndingPrograms(const std::string& earlierFolder);
  void InstallProduct(const setup::EarlierInstallation& earlier);
  void RunProgramAsUser();

  void CreateControls();
  void CreatePages();
  void LoadPictures();
  void WireEvents();
};
