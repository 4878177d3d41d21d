#include "wizard/copying_page.h"

#include <windows.h>

#include <algorithm>

#include "win/handles.h"
#include "wizard/main_form.h"
#include "wizard/texts.h"

namespace {

// How long the file name and the bar wait between two showings: a whole
// number of the display's frames (its refresh rate when the system knows it,
// otherwise 60 Hz), as few as keep them at most 30 times a second, and never
// fewer than 25 times. A person reads no faster, and under Wine each
// showing costs a millisecond or two of round trips to the server.
std::chrono::steady_clock::duration ShowingInterval() {
  int hz = 0;
  if (const win::WindowDc screen(nullptr); screen.get()) {
    hz = GetDeviceCaps(screen.get(), VREFRESH);  // 0 or 1: the hardware's default
  }
  if (hz <= 1) hz = 60;
  const int framesPerShowing = (hz + 29) / 30;
  const double perSecond = std::clamp(static_cast<double>(hz) / framesPerShowing, 25.0, 30.0);
  return std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(1.0 / perSecond));
}

// The step as the page names it.
const char* StepText(setup::InstallStep step) {
  switch (step) {
    case setup::InstallStep::kCopyingFiles: return setup::kCopyingFilesStep;
    case setup::InstallStep::kRegistering: return setup::kRegisteringStep;
    case setup::InstallStep::kCreatingShortcuts: return setup::kCreatingShortcutsStep;
  }
  return "";
}

}  // namespace

// The first file is shown at once.
CopyingPage::CopyingPage(TMainForm& form) : f_(form), interval_(ShowingInterval()), lastShown_(Clock::now() - interval_) {}

void CopyingPage::ShowStep(setup::InstallStep step) {
  ShowPending();
  f_.WorkLb.SetText(StepText(step));
  f_.WorkLb.SetWidth(300);
  f_.WorkLb.Repaint();
}

void CopyingPage::ShowFileName(const std::string& text) {
  fileName_ = text;
  ShowWhenDue();
}

void CopyingPage::HideFileName() {
  ShowPending();
  f_.FNameLb.Hide();
  f_.FNameLb.Repaint();
}

void CopyingPage::SetProgress(int position) {
  progress_ = position;
  ShowWhenDue();
}

void CopyingPage::ReportFileError(const std::string& target) {
  ShowPending();
  f_.ShowFileErrorNotice(setup::kFileErrorText + target);
}

void CopyingPage::FilesDone() { ShowPending(); }

void CopyingPage::ShowWhenDue() {
  if (Clock::now() - lastShown_ >= interval_) ShowPending();
}

void CopyingPage::ShowPending() {
  if (!fileName_ && !progress_) return;
  if (fileName_) {
    f_.FNameLb.SetText(*fileName_);
    f_.FNameLb.SetWidth(300);
    f_.FNameLb.Repaint();
  }
  if (progress_) f_.CopyProgress.SetPosition(*progress_);
  fileName_.reset();
  progress_.reset();
  lastShown_ = Clock::now();
  ++updates_;
}
