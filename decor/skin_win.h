#pragma once
// The skin that both of our windows, the wizard's and the uninstaller's, are
// built from: a borderless window of 537 x 297 pixels; the blue header with
// the page's title and subtitle (and, where the window wants it, the
// presenter line); the page area below it, whose tabs are never shown; in
// the footer a rule and the row of skinned buttons; "微软雅黑" 9 pt for the
// pages, the header and the buttons; the rounded outline and the drop
// shadow. It also shows the vendor's brand (package/brand.h) where both
// windows carry it: the caption of every question and notice, the
// presenter line and the window icon. Each window adds its own pages and
// controls, and shows the rest of the brand itself.
//
// Controls lie in creation order (later ones above), and the focus moves in
// it, so a window builds its frame in steps with its own controls between
// them: the rule and the page area, the pages with AddPage, the buttons with
// CreateButton, and the header last, above the top rows of the page area.
#include <windows.h>

#include <memory>
#include <string>
#include <string_view>

#include "decor/ufrmShadowFrame.h"
#include "package/brand.h"
#include "ui/application.h"
#include "ui/form.h"
#include "ui/label.h"
#include "ui/page_control.h"
#include "ui/skinned_buttons.h"
#include "ui/standard_controls.h"

namespace setup {
namespace skin {

inline constexpr int kClientWidth = 537;
inline constexpr int kClientHeight = 297;
inline constexpr COLORREF kHeaderBlue = RGB(133, 155, 222);

// "微软雅黑" 9 pt (12-pixel character height), GB2312, in `ink`: the font
// of the pages, the header and the skinned buttons.
ui::Font TextFont(COLORREF ink);

// The places in the button row, from the left: Back, Next, Cancel (which
// becomes Finish), and one over Next, two pixels wider, so that a button
// there covers Next wholly.
enum class ButtonPlace { kBack, kNext, kCancel, kOverNext };
ui::Rect ButtonRect(ButtonPlace place);

// A message box of `app` (its modal one, see ui::Application) with the
// brand's caption, that of every question and notice of ours. Returns the
// button's id.
int Ask(ui::Application& app, const Brand& brand, std::string_view gbkText, UINT flags);

// The icon of the taskbar button: the program's own, from its resources
// (shared; never destroyed). Give it to ui::Application::Initialize.
HICON WindowIcon();

// The image of the brand's icon file nearest `size` x `size` pixels, as
// an icon; null when the brand has no icon or the system cannot make it.
win::UniqueIcon BrandIcon(const Brand& brand, int size);

}  // namespace skin

class TSkinnedForm : public ui::Form {
 public:
  // The window IDs of the frame's controls; 0 for the presenter line: none.
  struct FrameIds {
    int rule = 0;
    int pageCtl = 0;
    int header = 0;
    int title = 0;
    int subtitle = 0;
    int presenter = 0;
  };

  // Removes the shadow, then destroys the window (DestroyFrame).
  ~TSkinnedForm() override;

  // ---- the frame's controls -------------------------------------------
  ui::Bevel Rule;           // the footer's horizontal rule
  ui::PageControl PageCtl;  // the page area
  ui::Panel Header;         // the blue header and its texts
  ui::Label TitleLb, SubtitleLb;
  ui::Label PresenterLb;  // the presenter line

  void ShowHeader(std::string_view title, std::string_view subtitle);

  // The vendor's brand, from now on: the presenter line, the caption of
  // Ask, and the icons of the application's window (the taskbar button)
  // when the brand has an icon. `brand` outlives the form. Until it is
  // called, the default brand holds.
  void SetBrand(const Brand& brand);
  const Brand& brand() const { return *brand_; }

  // A question or notice with the brand's caption (skin::Ask).
  int Ask(std::string_view gbkText, UINT flags);

  // The rounded outline and the drop shadow, from now on. The shadow goes
  // before the window; its owner is the application's hidden window.
  void Decorate();

 protected:
  // Builds the window, hidden and without controls: the frame's size,
  // window class `className`, `caption`. `app` is initialised, owns the
  // window and outlives it.
  TSkinnedForm(ui::Application& app, const wchar_t* className, std::string_view caption, const FrameIds& ids);

  // The rule, then the page area.
  void CreateRuleAndPageArea();
  // A page of the page area in the skin's font in `ink`.
  void AddPage(ui::Page& page, int id, std::string_view tabCaption, COLORREF ink);
  // A skinned button at `place`, its text in the skin's font, black. The
  // character set is the button's own.
  void CreateButton(ui::SkinButton& button, int id, skin::ButtonPlace place, std::string_view text,
                    BYTE charset = GB2312_CHARSET);
  // The header with its first title and subtitle (and the presenter line).
  void CreateHeader(std::string_view title, std::string_view subtitle);

  // Removes the shadow, then destroys the window (ui::Form::DestroyHandle).
  // A derived form whose OnDestroy reaches its own members calls it in its
  // own destructor, while those members still exist.
  void DestroyFrame();

  ui::Application& app_;

 private:
  FrameIds ids_;
  const Brand* brand_;
  std::unique_ptr<TFormShadow> shadow_;
};

}  // namespace setup
