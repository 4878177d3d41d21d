#pragma once
// The copying page of the main window (WorkLb, FNameLb, CopyProgress) as
// the installation engine sees it. The step is painted at once. The file
// name and the bar, which change with every file, are put on the screen at
// the display's pace, 25 to 30 times a second, the latest of them each time
// (see ShowingInterval): a person sees the same page, and the installation
// does not wait for a repaint per file.
// What is not shown yet goes on the screen before a file-error notice (so
// that the notice and the page name the same file) and when the file loop
// ends.
#include <chrono>
#include <optional>
#include <string>

#include "install/install_engine.h"

class TMainForm;

class CopyingPage : public setup::InstallView {
 public:
  explicit CopyingPage(TMainForm& form);
  void ShowStep(setup::InstallStep step) override;
  void ShowFileName(const std::string& text) override;
  void HideFileName() override;
  void SetProgress(int position) override;
  // The application's message box: the skin's caption, OK, information
  // icon; kFileErrorText, then `target`.
  void ReportFileError(const std::string& target) override;
  void FilesDone() override;

  // How often the file name or the bar has been put on the screen.
  int Updates() const { return updates_; }

 private:
  using Clock = std::chrono::steady_clock;
  void ShowWhenDue();
  void ShowPending();

  TMainForm& f_;
  Clock::duration interval_;
  Clock::time_point lastShown_;
  std::optional<std::string> fileName_;
  std::optional<int> progress_;
  int updates_ = 0;
};
