#include "decor/skin_win.h"

#include "assets/resource_ids.h"

namespace setup {
namespace skin {
namespace {

// The vendor's marks.
constexpr char kMessageCaption[] = " TAVRO";
constexpr char kPresenterLine[] = "澄宇软件科技荣誉出品";

// The frame, in client pixels; the header's texts relative to the header.
constexpr ui::Rect kHeaderRect{0, 0, kClientWidth, 81};
constexpr ui::Rect kTitleRect{16, 16, 0, 0};  // sized to its text
constexpr ui::Rect kSubtitleRect{16, 49, 0, 0};
constexpr ui::Rect kPresenterRect{400, 16, 120, 17};
// From row 60: the header covers its top 21 rows.
constexpr ui::Rect kPageAreaRect{1, 60, 526, 181};
constexpr ui::Rect kRuleRect{133, 244, 379, 2};

}  // namespace

ui::Font TextFont(COLORREF ink) { return ui::Font{}.Face(L"微软雅黑").Height(12).Color(ink); }

ui::Rect ButtonRect(ButtonPlace place) {
  switch (place) {
    case ButtonPlace::kBack: return {216, 250, 91, 30};
    case ButtonPlace::kNext: return {320, 250, 89, 30};
    case ButtonPlace::kCancel: return {424, 250, 91, 30};
    case ButtonPlace::kOverNext: return {320, 250, 91, 30};
  }
  return {};
}

int Ask(ui::Application& app, std::string_view gbkText, UINT flags) {
  return app.MessageBox(gbkText, kMessageCaption, flags);
}

HICON WindowIcon() { return LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_SETUP)); }

}  // namespace skin

TSkinnedForm::TSkinnedForm(ui::Application& app, const wchar_t* className, std::string_view caption,
                           const FrameIds& ids)
    : app_(app), ids_(ids) {
  CreateForm(app.Owner(), className, caption, skin::kClientWidth, skin::kClientHeight);
}

TSkinnedForm::~TSkinnedForm() { DestroyFrame(); }

void TSkinnedForm::DestroyFrame() {
  shadow_.reset();  // gives the window its own message handling back first
  DestroyHandle();
}

void TSkinnedForm::CreateRuleAndPageArea() {
  Rule.Create(*this, ids_.rule, skin::kRuleRect);
  PageCtl.Create(*this, ids_.pageCtl, skin::kPageAreaRect);
}

void TSkinnedForm::AddPage(ui::Page& page, int id, std::string_view tabCaption, COLORREF ink) {
  PageCtl.AddPage(page, id, tabCaption, skin::TextFont(ink));
}

void TSkinnedForm::CreateButton(ui::SkinButton& button, int id, skin::ButtonPlace place, std::string_view text,
                                BYTE charset) {
  button.SetFont(skin::TextFont(ui::color::kBlack).Charset(charset));
  button.Create(*this, id, skin::ButtonRect(place), text);
}

void TSkinnedForm::CreateHeader(std::string_view title, std::string_view subtitle) {
  using ui::color::kWhite;
  Header.Create(*this, ids_.header, skin::kHeaderRect, skin::kHeaderBlue);
  TitleLb.SetFont(skin::TextFont(kWhite).Bold());
  TitleLb.Create(Header, ids_.title, skin::kTitleRect, title);
  SubtitleLb.SetFont(skin::TextFont(kWhite));
  SubtitleLb.Create(Header, ids_.subtitle, skin::kSubtitleRect, subtitle);
  if (ids_.presenter == 0) return;
  PresenterLb.SetFont(skin::TextFont(kWhite).Bold());
  PresenterLb.Create(Header, ids_.presenter, skin::kPresenterRect, skin::kPresenterLine);
}

void TSkinnedForm::ShowHeader(std::string_view title, std::string_view subtitle) {
  TitleLb.SetText(title);
  SubtitleLb.SetText(subtitle);
}

void TSkinnedForm::Decorate() { shadow_ = DecorateMainWindow(app_.Handle(), Handle()); }

}  // namespace setup
