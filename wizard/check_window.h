#pragma once
// The small window of the package's check before the wizard's window:
// its text (kCheckText) with the percentage and a progress bar, in the skin's
// font. It appears only once the check has run for about a second (a small
// package is checked before anyone could read it) and goes when the check
// ends or the window's owner goes, before the wizard's window opens.
#include <windows.h>

#include <cstdint>
#include <memory>

#include "ui/application.h"
#include "wizard/texts.h"

namespace setup {

// How long a check runs before its window appears.
inline constexpr ULONGLONG kCheckWindowDelayMs = 1000;

class CheckWindow {
 public:
  // Nothing is shown yet; `app` owns the window once it shows, after
  // `delayMs` of checking.
  explicit CheckWindow(ui::Application& app, ULONGLONG delayMs = kCheckWindowDelayMs);
  ~CheckWindow();
  CheckWindow(const CheckWindow&) = delete;
  CheckWindow& operator=(const CheckWindow&) = delete;

  // `done` of `total` bytes checked. The first call starts the clock; the
  // window shows once the delay has passed, and is updated (the waiting
  // messages handled) while the check runs; at `done` == `total` it goes.
  void Progress(uint64_t done, uint64_t total);
  // The window while it shows; null before and after.
  HWND Handle() const;

 private:
  struct Form;
  void Show();
  void Update(int percent);

  ui::Application& app_;
  ULONGLONG delayMs_;
  ULONGLONG start_ = 0;
  bool started_ = false;
  int shownPercent_ = -1;
  std::unique_ptr<Form> form_;
};

}  // namespace setup
