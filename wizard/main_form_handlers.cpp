// The main window's handlers other than the page show handlers: start-up,
// navigation, the close request, and the hidden commands.
#include "base/error.h"
#include "decor/skin_win.h"
#include "install/install_engine.h"
#include "installed/product_programs_win.h"
#include "installed/texts.h"
#include "package/package_source_win.h"
#include "package/product_keys.h"
#include "shell/folders_win.h"
#include "shell/process_kill_win.h"
#include "ui/application.h"
#include "wizard/check_window.h"
#include "wizard/copying_page.h"
#include "wizard/main_form.h"
#include "wizard/rules/folder_check.h"
#include "wizard/rules/folder_rules.h"
#include "wizard/rules/web_address.h"
#include "wizard/startup.h"
#include "wizard/texts.h"
#include "wizard/web_launch.h"
#include "win/desktop_user.h"
#include "win/text.h"

namespace {

using setup::BrandText;

// Every question and notice of the wizard carries the brand's caption
// (TSkinnedForm::Ask).
constexpr UINT kQuestion = MB_YESNO | MB_ICONQUESTION;       // 36
constexpr UINT kNotice = MB_OK | MB_ICONEXCLAMATION;         // 48
constexpr UINT kCancelQuestion = kQuestion | MB_DEFBUTTON2;  // 292

constexpr COLORREF kLinkGray = RGB(128, 128, 128);

// Start-up as the window goes through it: the drive root in the hidden
// label, the title and the brand, the two questions in message boxes.
class WindowStartUp final : public setup::StartUpView {
 public:
  explicit WindowStartUp(TMainForm& form) : form_(form), check_(form.App()) {}
  void InstanceBusy() override { form_.Ask(setup::kInstanceBusyMessage, kNotice); }
  void DriveRootChosen(const std::string& root) override { form_.LabelPF.SetText(root); }
  void RecordUnpacked(const setup::ProductRecord& record) override {
    form_.App().SetTitle(setup::WizardTitle(record.config.ProductName()));
    form_.ShowBrand();
  }
  bool ConfirmReinstall(const std::string&) override { return Confirm(BrandText::kReinstallQuestion); }
  // A record whose tables point outside the payload gets the same question.
  bool ConfirmDamagedPackage() override { return Confirm(BrandText::kChecksumQuestion); }
  // A long check shows its window (gone when the check ends, or with the
  // view when start-up ends early).
  void CheckProgress(uint64_t done, uint64_t total) override { check_.Progress(done, total); }

 private:
  bool Confirm(BrandText question) {
    return form_.Ask(setup::Question(form_.Brand, question, form_.StartUpFacts()), kQuestion) != IDNO;
  }

  TMainForm& form_;
  setup::CheckWindow check_;
};

// The folder check as the page shows it: the trimmed text back in the edit
// box, each refusal's notice at once.
class FolderPageReport final : public setup::FolderCheckReport {
 public:
  explicit FolderPageReport(TMainForm& form) : form_(form) {}
  void Trimmed(const std::string& folder) override { form_.FolderEd.SetText(folder); }
  void Refused(setup::FolderRefusal why) override {
    form_.Ask(setup::FolderRefusalNotice(why), kNotice);
  }

 private:
  TMainForm& form_;
};

}  // namespace

ui::Application& TMainForm::App() const { return app_; }

// ---- start-up ---------------------------------------------------------

void TMainForm::FormCreate(const setup::PackageSource& package) {
  try {
    RunStartUp(package);
  } catch (const std::exception&) {
    // Reported by the caller now, and again should the user try to install.
    StartUpError = std::current_exception();
    throw;
  }
}

void TMainForm::RunStartUp(const setup::PackageSource& package) {
  WindowStartUp view(*this);
  if (!setup::RunStartUp(package, view, *this)) {
    app_.Terminate();  // a question answered No
    return;
  }
  PageCtl.SetActivePage(0);
  suiURLLabel1.SetLinkColor(kLinkGray);
  Decorate();
}

void TMainForm::FormDestroy() { SetupPayload.reset(); }

void TMainForm::ShowFileErrorNotice(const std::string& text) { Ask(text, MB_OK | MB_ICONINFORMATION); }

setup::QuestionFacts TMainForm::StartUpFacts() const {
  return {SetupConfig.ProductName(), PreviousVersion, SetupConfig.Text(setup::field::kVersionText)};
}

// ---- navigation ---------------------------------------------------------

void TMainForm::NextBtClick() {
  Button1.Click();
  Button2.Click();
  suiButton4.Show();
  switch (PageCtl.ActivePage()) {
    case 0: PageCtl.SetActivePage(1); break;
    case 1: PageCtl.SetActivePage(2); break;
    case 2: ValidateFolder(); break;
    case 3: InstallAndFinish(); break;
    case 5: app_.Terminate(); break;
    default: break;
  }
}

void TMainForm::PrevBtClick() {
  suiButton4.Hide();
  const int page = PageCtl.ActivePage();
  if (page >= 1 && page <= 3) PageCtl.SetActivePage(page - 1);
}

void TMainForm::suiButton4Click() {
  suiButton4.Hide();
  suiButton4.SetTop(-32);  // for good: the plain Next button serves from now on
  suiButton2.Click();
}

void TMainForm::CancelBtClick() {
  if (InstallInProgress) return;
  const int page = PageCtl.ActivePage();
  if (page <= 3) {
    if (Ask(setup::kQuitConfirmation, kCancelQuestion) == IDYES) app_.Terminate();
  } else if (page == 5) {
    if (RunProgramCb.Visible() && RunProgramCb.Checked()) RunProgramAsUser();
    if (StartProgramCb.Visible() && StartProgramCb.Checked()) BPing.Click();
    app_.Terminate();
  }
}

void TMainForm::FormCloseQuery(bool& canClose) {
  if (InstallInProgress) return;  // granted at once: the installation is under way
  if (PageCtl.ActivePage() == 5) {
    canClose = false;  // only Finish ends the program here
    return;
  }
  // The system's own box, like every other question of the wizard.
  canClose = app_.MessageBox(setup::kQuitConfirmation, "Confirm", kQuestion) == IDYES;
}

// ---- the folder page ------------------------------------------------------

void TMainForm::ValidateFolder() {
  // The window refuses no folder for its length (the record keeps its first
  // 128 bytes) nor for characters GBK lacks.
  FolderPageReport report(*this);
  const setup::FolderCheckOptions options{.earlierFolder = PreviousInstall ? PreviousFolder : std::string()};
  if (setup::CheckInstallFolder({FolderEd.Text()}, options, setup::SystemFolders(), report, SetupConfig)) {
    PageCtl.SetActivePage(3);
  }
}

void TMainForm::suiImageButton1Click() {
  const std::string chosen = setup::BrowseForFolder(0, setup::kBrowseFolderTitle);
  if (!chosen.empty()) FolderEd.SetText(setup::ProposedFolder(chosen, SetupConfig.FolderName()));
}

// ---- installation ---------------------------------------------------------

void TMainForm::InstallAndFinish() {
  // Never install from a package that start-up could not load: say why
  // again and stay on the ready page.
  if (!PackageReady) {
    if (StartUpError) std::rethrow_exception(StartUpError);
    throw setup::Error("The installation package could not be loaded.");
  }
  // Over an earlier installation whose record is bound, its running
  // programs are ended before anything of it is removed: the user says so
  // first, or stays on this page.
  const setup::EarlierInstallation earlier =
      PreviousInstall ? setup::FindEarlierInstallation(PreviousFolder, ProductKeyPath) : setup::EarlierInstallation{};
  if (earlier.record && !ConfirmEndingPrograms(earlier.folder)) return;
  PageCtl.SetActivePage(4);
  PageCtl.Repaint();
  Panel1.Repaint();
  Label8.Repaint();
  InstallProduct(earlier);
  PageCtl.SetActivePage(5);
}

bool TMainForm::ConfirmEndingPrograms(const std::string& earlierFolder) {
  const std::vector<std::wstring> running = setup::RunningProductPrograms(earlierFolder);
  return running.empty() || Ask(setup::EndProgramsQuestion(running), kQuestion) == IDYES;
}

void TMainForm::InstallProduct(const setup::EarlierInstallation& earlier) {
  InstallInProgress = true;
  CopyingPage view(*this);
  setup::InstallProduct({Product, *SetupPayload, SetupRecord, earlier.record.get(), earlier.folder,
                         setup::FoldersMadeAbove(SetupConfig.InstallFolder())},
                        view);
  InstallInProgress = false;  // stays set when an error ends the run
}

// ---- hidden commands ------------------------------------------------------

void TMainForm::Button1Click() { setup::TerminateProcessesNamed(setup::kProductProcessName); }

void TMainForm::Button2Click() { setup::TerminateProcessesNamed(setup::kUpdaterProcessName); }

void TMainForm::BPingClick() { setup::OpenTutorialPage(setup::TutorialAddress(Brand, SetupConfig.ProductName())); }

void TMainForm::RunProgramAsUser() {
  // The program the vendor names, in the folder it was installed into, as
  // the desktop's user: never with the installer's elevated rights.
  const std::wstring program = win::WideFromGbk(SetupConfig.InstallFolder() + Brand.Text(BrandText::kRunAfterInstall));
  const std::wstring folder = program.substr(0, program.find_last_of(L'\\'));
  win::StartAsDesktopUser(program, L"", folder);
}
