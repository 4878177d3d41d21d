#include "wizard/copying_page.h"

#include <windows.h>

#include <algorithm>

#include "wizard/main_form.h"

namespace {

// The display's frame in seconds: its refresh rate when the system knows it,
// otherwise 60 Hz, and at least 25 updates a second in any case.
std::chrono::steady_clock::duration DisplayFrame() {
  int hz = 0;
  if (HDC screen = GetDC(nullptr)) {
    hz = GetDeviceCaps(screen, VREFRESH);  // 0 or 1: the hardware's default
    ReleaseDC(nullptr, screen);
  }
  hz = hz <= 1 ? 60 : std::clamp(hz, 25, 60);
  return std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::seconds(1)) / hz;
}

}  // namespace

// The first file is shown at once.
CopyingPage::CopyingPage(TMainForm& form) : f_(form), frame_(DisplayFrame()), lastShown_(Clock::now() - frame_) {}

void CopyingPage::SetWorkText(const std::string& text) {
  ShowPending();
  f_.WorkLb.SetText(text);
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

void CopyingPage::ReportFileError(const std::string& text) {
  ShowPending();
  f_.ShowFileErrorNotice(text);
}

void CopyingPage::FilesDone() { ShowPending(); }

void CopyingPage::ShowWhenDue() {
  if (Clock::now() - lastShown_ >= frame_) ShowPending();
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
