/*
 * Shows a progress window only for a check that lasts. The first Progress call starts the clock;
 * once delayMs_ has passed, Show builds the Form, and Update rewrites the label and bar when the
 * whole percent changes, pumping messages on each call; completion or a zero total drops the Form.
 */
#include "wizard/check_window.h"

#include <string>

#include "decor/skin_win.h"
#include "ui/form.h"
#include "ui/label.h"
#include "ui/standard_controls.h"

namespace setup {

namespace {
constexpr int kWidth = 300;
constexpr int kHeight = 76;
constexpr COLORREF kInk = RGB(0, 0, 0);
}  // namespace

struct CheckWindow::Form : ui::Form {
  ui::Label text;
  ui::ProgressBar bar;
  // Runs before the label and bar members are destroyed, so the window goes first.
  ~Form() override { DestroyHandle(); }
};

CheckWindow::CheckWindow(ui::Application& app, ULONGLONG delayMs) : app_(app), delayMs_(delayMs) {}

CheckWindow::~CheckWindow() = default;

HWND CheckWindow::Handle() const { return form_ ? form_->Handle() : nullptr; }

void CheckWindow::Progress(uint64_t done, uint64_t total) {
  const ULONGLONG now = GetTickCount64();
  if (!started_) {
    start_ = now;
    started_ = true;
  }
  if (total == 0 || done >= total) {
    form_.reset();  // the check is over
    return;
  }
  // With the default 1000 ms, a call 400 ms after the first returns unseen; one at 1200 ms shows
  // the window.
  if (!form_ && now - start_ < delayMs_) return;
  if (!form_) Show();
  // For example, 3 of 8 bytes gives 300 / 8 = 37.
  Update(static_cast<int>(done * 100 / total));
}

void CheckWindow::Show() {
  form_ = std::make_unique<Form>();
  form_->CreateForm(app_.Owner(), L"TCheckForm", kCheckText, kWidth, kHeight);
  form_->text.Create(*form_, 1, {24, 16, kWidth - 48, 17}, kCheckText);
  form_->text.SetFont(skin::TextFont(kInk));
  form_->bar.Create(*form_, 2, {24, 42, kWidth - 48, 16});
  form_->SetVisible(true);
}

// Shows `percent` and lets the window paint: the check holds the thread.
void CheckWindow::Update(int percent) {
  if (percent != shownPercent_) {
    shownPercent_ = percent;
    form_->text.SetText(std::string(kCheckText) + " " + std::to_string(percent) + "%");
    form_->bar.SetPosition(percent);
  }
  app_.ProcessMessages();
}

}  // namespace setup
