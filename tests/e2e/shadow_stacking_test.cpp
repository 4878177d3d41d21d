// The wizard's drop shadow as other programs see it: directly below the
// wizard's window among the top-level windows, so that a program asking
// which window lies at a point of the wizard gets the wizard, not its
// shadow. Judged once the X server has shown the shadow and the wizard has
// handled what the X server sent it then, at start-up and after the window
// was hidden and shown again.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/screenshot.h"
#include "tests/support/wizard_session.h"
#include "win/text.h"

namespace testing_support {
namespace {

constexpr wchar_t kShadowClass[] = L"TFormShadow";

// The process's visible top-level windows by class, top first.
std::string Stacking(DWORD pid) {
  std::string out = "; top-level windows, top first:";
  for (HWND w : TopLevelWindows(pid)) out += " " + win::Utf8FromWide(ClassName(w));
  return out;
}

Rgb ScreenPixel(POINT p) { return CaptureScreen({p.x, p.y, p.x + 1, p.y + 1}).at(0, 0); }

// Whether the screen shows the wizard's window and its shadow, each: at the
// window's centre and 6 pixels below its bottom edge (where the shadow is
// dense) the screen differs from 60 pixels below it, beyond the shadow's
// reach.
struct OnScreen {
  bool window, shadow;
};
OnScreen Shown(HWND main) {
  RECT r;
  GetWindowRect(main, &r);
  const int x = (r.left + r.right) / 2;
  const Rgb background = ScreenPixel({x, r.bottom + 60});
  return {!(ScreenPixel({x, (r.top + r.bottom) / 2}) == background), !(ScreenPixel({x, r.bottom + 6}) == background)};
}

// Waits until the screen shows the window and its shadow (or neither), then
// until the wizard has handled what it was sent: the X server sends the
// wizard its exposures of a window before the compositor can draw it, and
// the wizard takes them in before a message sent later.
void WaitForScreen(HWND main, bool shown) {
  WaitUntil(
      [&] {
        const OnScreen now = Shown(main);
        return now.window == shown && now.shadow == shown;
      },
      kStepTimeout, shown ? "the wizard's window and its shadow to show" : "the wizard's window and its shadow to go");
  for (int i = 0; i < 2; ++i) {
    if (!Responds(main)) throw setup::Error("the wizard does not answer");
  }
}

TEST(ShadowStacking, DirectlyBelowTheWizardsWindowAsOtherProgramsSeeIt) {
  ScratchFolder scratch(L"stacking");
  WizardSession wizard(scratch.path(), SmallPackage());
  const HWND main = wizard.main();
  struct Step {
    const char* what;
    std::function<void()> act;
  };
  const Step steps[] = {
      {"at start-up", [] {}},
      {"hidden and shown again",
       [&] {
         ShowWindow(main, SW_HIDE);
         WaitForScreen(main, false);
         ShowWindow(main, SW_SHOWNA);
       }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.act();
    WaitForScreen(main, true);

    const HWND shadow = FindTopLevelWindow(wizard.pid(), kShadowClass);
    ASSERT_NE(shadow, nullptr) << "no visible shadow window" << Stacking(wizard.pid());
    EXPECT_EQ(GetWindow(main, GW_HWNDNEXT), shadow) << "not directly below the window" << Stacking(wizard.pid());
    const std::vector<HWND> windows = TopLevelWindows(wizard.pid());
    const auto at = std::find(windows.begin(), windows.end(), main);
    EXPECT_TRUE(at != windows.end() && at + 1 != windows.end() && at[1] == shadow)
        << "enumerated out of place" << Stacking(wizard.pid());

    RECT window, below;
    GetWindowRect(main, &window);
    GetWindowRect(shadow, &below);
    EXPECT_TRUE(below.left == window.left - 13 && below.top == window.top - 13 && below.right == window.right + 19 &&
                below.bottom == window.bottom + 19)
        << "the shadow is not where it belongs around the window";
    const POINT centre{(window.left + window.right) / 2, (window.top + window.bottom) / 2};
    EXPECT_EQ(GetAncestor(WindowFromPoint(centre), GA_ROOT), main)
        << "at the window's centre another program finds " << win::Utf8FromWide(ClassName(WindowFromPoint(centre)));
  }
}

}  // namespace
}  // namespace testing_support
