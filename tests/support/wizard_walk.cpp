/*
 * Walks the wizard's main window through its pages the way a person would, and reports whether
 * each page came, its text, and screenshots of it. ShownPage scans the sheet controls, and
 * WaitForPage polls it until the page it wants shows. Polling fails early if the window closes or
 * the program raises a message box. AreaOfProgram and SaveProgramScreenshot frame and capture
 * every top-level window of the process. Walk keeps the main window, the process attached from it,
 * the options and the log. Its Run must go through pages 0 to 5 in order, and each page is awaited
 * before any button on it is pressed.
 */
#include "wizard_walk.h"

#include "base/error.h"
#include "screenshot.h"
#include "win/text.h"
#include "wizard/control_ids.h"

namespace testing_support {

int ShownPage(HWND mainWindow) {
  // Checks the six sheet IDs kSheet0 to kSheet0+5 in turn and returns the first visible one, so a
  // visible sheet 2 gives 2.
  for (int page = 0; page < 6; ++page) {
    HWND sheet = FindControl(mainWindow, ctl::kSheet0 + page);
    if (sheet && IsShown(sheet)) return page;
  }
  return -1;
}

void WaitForPage(HWND mainWindow, int page, Millis timeout) {
  // The process id is read once, before polling, so that each poll can look for a message box
  // belonging to that process.
  const DWORD pid = ProcessOfWindow(mainWindow);
  const std::string expected = "page " + std::to_string(page);
  WaitUntil(
      [&] {
        // Checked first, so a closed window fails at once with a named reason instead of polling
        // on until the timeout.
        if (!IsWindow(mainWindow)) throw setup::Error("the window closed while waiting for " + expected);
        if (ShownPage(mainWindow) == page) return true;
        // The box is looked for only after the page test, so a page that is already shown counts
        // as arrived even if a box is also up.
        if (HWND box = FindMessageBox(pid)) {
          const MessageBoxContent content = ReadMessageBox(box);
          throw setup::Error("a message box " + Quote(content.caption) + " came instead of " + expected + ": " +
                             Quote(content.text));
        }
        return false;
      },
      timeout, expected);
}

RECT AreaOfProgram(DWORD pid) {
  // Starts empty; a union with an empty rectangle gives the other rectangle, so the first window
  // sets the area.
  RECT area{};
  for (HWND window : TopLevelWindows(pid)) {
    RECT rect;
    GetWindowRect(window, &rect);
    UnionRect(&area, &area, &rect);
  }
  // Empty when the process has no top-level window or when all of its windows have no size.
  if (IsRectEmpty(&area)) throw setup::Error("process " + std::to_string(pid) + " shows no window");
  return area;
}

void SaveProgramScreenshot(HWND mainWindow, const std::wstring& path) {
  // Once the window answers, it has run the handlers queued before; what
  // they changed is painted when its queue runs empty.
  if (!Responds(mainWindow, kStepTimeout)) throw setup::Error("the window does not answer");
  SavePng(CaptureSettled(AreaOfProgram(ProcessOfWindow(mainWindow))), path);
}

namespace {

class Walk {
 public:
  // The process is attached here, from the main window, so that Run can wait for it to exit after
  // Finish.
  Walk(HWND mainWindow, const WalkOptions& options, std::ostream& log)
      : main_(mainWindow), process_(Process::Attach(ProcessOfWindow(mainWindow))), options_(options), log_(log) {}

  DWORD Run() {
    Arrive(0);
    Press("suiButton2");

    Arrive(1);
    HWND agree = Control(main_, "suiButton4");
    // The Agree button can still be hidden when page 1 shows, so its visibility and its text are
    // both awaited before the click.
    WaitUntil([&] { return IsShown(agree); }, options_.stepTimeout, "the Agree button suiButton4 to show");
    WaitForText(agree, L"同意", options_.stepTimeout);
    Press("suiButton4");

    Arrive(2);
    // An empty installFolder leaves the folder the wizard proposes unchanged.
    if (!options_.installFolder.empty()) {
      HWND edit = Control(main_, "FolderEd");
      SetText(edit, options_.installFolder);
      log_ << "  FolderEd := " << Quote(Text(edit)) << "\n";
    }
    Press("suiButton2");

    Arrive(3);
    Press("suiButton2");

    // Page 4 is not awaited with Arrive because it may already be gone; page 5 gets installTimeout
    // because installing takes longer than a step.
    CatchInstallationPage();
    Arrive(5, options_.installTimeout);
    Finish();

    // After Finish the program is expected to exit, and its exit code becomes WalkWizard's result.
    const DWORD code = process_.WaitForExit(options_.stepTimeout);
    log_ << "the wizard ended with exit code " << code << "\n";
    return code;
  }

 private:
  // Waits for the page, then keeps a screenshot of it.
  void Arrive(int page, Millis timeout = 0) {
    // A timeout of 0 means "use stepTimeout", so 0 cannot ask for an immediate check.
    WaitForPage(main_, page, timeout == 0 ? options_.stepTimeout : timeout);
    log_ << "page " << page << ": " << Quote(Text(Control(main_, "Label8"))) << "\n";
    if (!options_.screenshotFolder.empty()) {
      const std::wstring file = options_.screenshotFolder + L"\\page" + std::to_wstring(page) + L".png";
      SaveProgramScreenshot(main_, file);
      log_ << "  screenshot " << win::Utf8FromWide(file) << "\n";
    }
  }

  void Press(std::string_view name) {
    HWND control = Control(main_, name);
    log_ << "  click " << name << " " << Quote(Text(control)) << "\n";
    Click(control);
  }

  // The installation page shows while the wizard is busy installing; it
  // may be over before it is seen. Its screenshot cannot wait for the
  // window to answer, only for the picture to settle.
  void CatchInstallationPage() {
    int page = -1;
    // The lambda stores the last page it saw, so after polling, page tells whether page 4 itself
    // was caught or whether page 5 or a box came first.
    PollUntil([&] { return (page = ShownPage(main_)) >= 4 || FindMessageBox(process_.pid()); }, options_.stepTimeout);
    if (page != 4) return;
    log_ << "page 4: installing\n";
    if (!options_.screenshotFolder.empty()) {
      const std::wstring file = options_.screenshotFolder + L"\\page4.png";
      // Captured without Responds, because the window is busy installing and may not answer.
      SavePng(CaptureSettled(AreaOfProgram(process_.pid()), 2000), file);
      log_ << "  screenshot " << win::Utf8FromWide(file) << "\n";
    }
  }

  void Finish() {
    HWND finish = Control(main_, "suiButton3");
    WaitForText(finish, L"完成", options_.stepTimeout);
    // The text and the enabled state are both awaited before the checkbox is read, so its state
    // belongs to the finished page.
    WaitUntil([&] { return IsEnabled(finish); }, options_.stepTimeout, "the Finish button suiButton3 to be enabled");
    HWND tutorial = Control(main_, "StartProgramCb");
    const bool ticked = CheckState(tutorial) == BST_CHECKED;
    log_ << "  StartProgramCb is " << (ticked ? "ticked" : "cleared") << "\n";
    // The box is unticked only if it is ticked and not kept. The clear state is then awaited so
    // that Finish is pressed with the box already cleared.
    if (ticked && !options_.keepTutorialTicked) {
      Press("StartProgramCb");
      WaitUntil([&] { return CheckState(tutorial) == BST_UNCHECKED; }, options_.stepTimeout,
                "StartProgramCb to be cleared");
    }
    Press("suiButton3");
  }

  HWND main_;
  Process process_;
  // These are references, so the options and the log must outlive the Walk; WalkWizard keeps both
  // alive for the call.
  const WalkOptions& options_;
  std::ostream& log_;
};

}  // namespace

DWORD WalkWizard(HWND mainWindow, const WalkOptions& options, std::ostream& log) {
  // The Walk is a temporary that lives only for its Run.
  return Walk(mainWindow, options, log).Run();
}

}  // namespace testing_support
