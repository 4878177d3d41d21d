/*
 * Lays out the installer's skinned frame: the header, its title, subtitle and presenter texts, the
 * page area, the rule and the button places, all in fixed client pixels. It also provides the one
 * text font, brand-captioned message boxes, and icons picked from the brand's icon file.
 * TSkinnedForm starts on a default brand, so CreateHeader and Ask work before SetBrand is called.
 * SetBrand later replaces the presenter text, right-aligns it and sets the application's icons.
 * The shadow decoration is released before the window handle is destroyed.
 */
#include "decor/skin_win.h"

#include <vector>

#include "assets/resource_ids.h"
#include "package/icon_file.h"

namespace setup {
namespace skin {
namespace {

// Until a window is given the vendor's brand.
const Brand kDefaultBrand;

// The frame, in client pixels; the header's texts relative to the header.
constexpr ui::Rect kHeaderRect{0, 0, kClientWidth, 81};
constexpr ui::Rect kTitleRect{16, 16, 0, 0};  // sized to its text
constexpr ui::Rect kSubtitleRect{16, 49, 0, 0};
// SetBrand keeps this rectangle's right edge, 400 + 120 = 520, when a vendor's presenter line
// changes the label's width.
constexpr ui::Rect kPresenterRect{400, 16, 120, 17};
// A vendor's presenter line keeps the designed one's right edge.
constexpr int kPresenterRight = kPresenterRect.left + kPresenterRect.width;
// From row 60: the header covers its top 21 rows.
constexpr ui::Rect kPageAreaRect{1, 60, 526, 181};
constexpr ui::Rect kRuleRect{133, 244, 379, 2};

}  // namespace

ui::Font TextFont(COLORREF ink) { return ui::Font{}.Face(L"微软雅黑").Height(12).Color(ink); }

// kOverNext sits at the same place as kNext but is 91 pixels wide instead of 89. Any value outside
// the switch gives an empty rectangle.
ui::Rect ButtonRect(ButtonPlace place) {
  switch (place) {
    case ButtonPlace::kBack: return {216, 250, 91, 30};
    case ButtonPlace::kNext: return {320, 250, 89, 30};
    case ButtonPlace::kCancel: return {424, 250, 91, 30};
    case ButtonPlace::kOverNext: return {320, 250, 91, 30};
  }
  return {};
}

// The caption always comes from the given brand, so a vendor's brand changes every message box
// title.
int Ask(ui::Application& app, const Brand& brand, std::string_view gbkText, UINT flags) {
  return app.MessageBox(gbkText, brand.Text(BrandText::kMessageCaption), flags);
}

HICON WindowIcon() { return LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_SETUP)); }

// A brand without an icon picture gives a null icon.
win::UniqueIcon BrandIcon(const Brand& brand, int size) {
  const std::span<const uint8_t> ico = brand.Picture(BrandPicture::kIcon);
  if (ico.empty()) return {};
  // The system chooses the image as it does for an icon resource: from the
  // group directory, whose IDs here are the images' positions from 1.
  const std::vector<IconImage> images = ReadIconFile(ico);
  // The group directory numbers the images from 1, so a returned ID minus 1 indexes `images`.
  std::vector<uint8_t> directory = IconGroupDirectory(images, 1);
  const int id = LookupIconIdFromDirectoryEx(directory.data(), TRUE, size, size, LR_DEFAULTCOLOR);
  // Any ID outside 1 to the image count is rejected before indexing.
  if (id < 1 || static_cast<size_t>(id) > images.size()) return {};
  const std::span<const uint8_t> image = images[static_cast<size_t>(id) - 1].bytes;
  constexpr DWORD kIconFormatVersion = 0x00030000;
  return win::UniqueIcon(CreateIconFromResourceEx(const_cast<BYTE*>(image.data()), static_cast<DWORD>(image.size()),
                                                  TRUE, kIconFormatVersion, size, size, LR_DEFAULTCOLOR));
}

}  // namespace skin

TSkinnedForm::TSkinnedForm(ui::Application& app, const wchar_t* className, std::string_view caption,
                           const FrameIds& ids)
    : app_(app), ids_(ids), brand_(&skin::kDefaultBrand) {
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
  // A presenter ID of 0 means the frame has no presenter label; SetBrand checks the same value
  // before touching it.
  if (ids_.presenter == 0) return;
  PresenterLb.SetFont(skin::TextFont(kWhite).Bold());
  PresenterLb.Create(Header, ids_.presenter, skin::kPresenterRect, brand_->Text(BrandText::kPresenterLine));
}

void TSkinnedForm::SetBrand(const Brand& brand) {
  brand_ = &brand;
  // The label is right-aligned at 520 only when the brand has its own presenter line. A label 150
  // pixels wide, for example, moves to left 370.
  if (ids_.presenter != 0 && brand.Find(BrandText::kPresenterLine)) {
    PresenterLb.SetText(brand.Text(BrandText::kPresenterLine));
    PresenterLb.SetBounds({skin::kPresenterRight - PresenterLb.Width(), PresenterLb.Top(), PresenterLb.Width(),
                           PresenterLb.Height()});
  }
  // Both icon sizes come from the system metrics, and each is chosen from the brand's icon file. A
  // brand without an icon leaves the application's icons unchanged.
  if (!brand.Picture(BrandPicture::kIcon).empty()) {
    app_.SetIcons(skin::BrandIcon(brand, GetSystemMetrics(SM_CXICON)),
                  skin::BrandIcon(brand, GetSystemMetrics(SM_CXSMICON)));
  }
}

int TSkinnedForm::Ask(std::string_view gbkText, UINT flags) { return skin::Ask(app_, *brand_, gbkText, flags); }

void TSkinnedForm::ShowHeader(std::string_view title, std::string_view subtitle) {
  TitleLb.SetText(title);
  SubtitleLb.SetText(subtitle);
}

// The decoration is held in shadow_ until DestroyFrame releases it, before the window handle goes.
void TSkinnedForm::Decorate() { shadow_ = DecorateMainWindow(app_.Handle(), Handle()); }

}  // namespace setup
