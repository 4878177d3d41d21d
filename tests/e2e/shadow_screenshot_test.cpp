// The drop shadow as a user sees it: a 537 x 297 borderless window with its
// shadow over a desktop of a known colour, on a display whose compositing
// manager alpha-blends the shadow over what lies below it. Along rows and
// columns across the shadow and in its corners, every pixel that the window
// itself does not cover must show the shadow's premultiplied colour over the
// desktop, as the picture's alpha says. The screen is captured into
// ARTIFACT_DIR (shadow.png, shadow_l_shape.png) for a look.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "decor/shadow_pixels.h"
#include "decor/ufrmShadowFrame.h"
#include "tests/support/png_image.h"
#include "tests/support/screenshot.h"
#include "tests/support/test_paths.h"
#include "win/handles.h"

namespace setup {
namespace {

using testing_support::Image;
using testing_support::Rgb;

constexpr int kWidth = 537, kHeight = 297;
constexpr COLORREF kDesktop = RGB(238, 241, 246);
constexpr COLORREF kHeader = RGB(40, 96, 176);
constexpr COLORREF kBody = RGB(255, 255, 255);
// The shadow's colour as designed (light blue), written out here rather than
// taken from the code under test.
constexpr Rgb kShadowColor{134, 155, 222};
// The compositor rounds where the program truncates.
constexpr int kTolerance = 2;
constexpr DWORD kScreenTimeoutMs = 30000;

LRESULT CALLBACK PaintProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    RECT r;
    GetClientRect(window, &r);
    const bool desktop = GetWindowLongPtrW(window, GWLP_USERDATA) == 1;
    win::UniqueGdiObject body(CreateSolidBrush(desktop ? kDesktop : kBody));
    FillRect(dc, &r, static_cast<HBRUSH>(body.get()));
    if (!desktop) {
      RECT header{0, 0, r.right, 81};
      win::UniqueGdiObject blue(CreateSolidBrush(kHeader));
      FillRect(dc, &header, static_cast<HBRUSH>(blue.get()));
    }
    EndPaint(window, &ps);
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

HWND MakeWindow(const wchar_t* title, DWORD style, int x, int y, int w, int h, HWND owner) {
  static const ATOM cls = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = PaintProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = L"ShadowScreenshotWindow";
    return RegisterClassExW(&wc);
  }();
  return CreateWindowExW(0, MAKEINTATOM(cls), title, style, x, y, w, h, owner, nullptr, GetModuleHandleW(nullptr),
                         nullptr);
}

Rgb FromColorRef(COLORREF c) { return {GetRValue(c), GetGValue(c), GetBValue(c)}; }

std::string Describe(Rgb c) {
  return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
}

bool Near(Rgb a, Rgb b) {
  return std::abs(a.r - b.r) <= kTolerance && std::abs(a.g - b.g) <= kTolerance && std::abs(a.b - b.b) <= kTolerance;
}

// What the screen shows where the shadow's picture has `alpha`: the shadow
// colour premultiplied by alpha, plus the share of the desktop it lets
// through.
Rgb Blended(int alpha) {
  const Rgb desktop = FromColorRef(kDesktop);
  const auto mix = [alpha](int shadow, int below) {
    return static_cast<uint8_t>(shadow * alpha / 255 + below * (255 - alpha) / 255);
  };
  return {mix(kShadowColor.r, desktop.r), mix(kShadowColor.g, desktop.g), mix(kShadowColor.b, desktop.b)};
}

// The alpha of the shadow's picture for a window of the given size whose
// silhouette is `silhouette` (none: the whole window): the brightness of the
// blurred silhouette. 0 outside the picture.
class PictureAlpha {
 public:
  PictureAlpha(int ownerWidth, int ownerHeight, const std::vector<PixelRect>& silhouette) {
    grey_.Resize(ShadowBitmapExtent(ownerWidth), ShadowBitmapExtent(ownerHeight));
    DrawSilhouette(grey_, ownerWidth, ownerHeight, silhouette);
    BlurShadow(grey_);
  }
  int width() const { return grey_.width(); }
  int height() const { return grey_.height(); }
  int At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width() || y >= height()) return 0;
    return grey_.Pixel(x, y)[ShadowPixels::kBlue];
  }

 private:
  ShadowPixels grey_;
};

// The screen pixels looked at around a shadow at `s`: three rows and three
// columns across it (through its left, right, top and bottom edges),
// reaching 4 pixels beyond it, and a 24 x 24 square in each of its corners.
std::vector<POINT> ProbePoints(const RECT& s) {
  std::vector<POINT> points;
  const int w = s.right - s.left, h = s.bottom - s.top;
  for (int i = 1; i <= 3; ++i) {
    for (int x = s.left - 4; x < s.right + 4; ++x) points.push_back({x, s.top + h * i / 4});
    for (int y = s.top - 4; y < s.bottom + 4; ++y) points.push_back({s.left + w * i / 4, y});
  }
  for (int dy = 0; dy < 24; ++dy) {
    for (int dx = 0; dx < 24; ++dx) {
      points.push_back({s.left + dx, s.top + dy});
      points.push_back({s.right - 1 - dx, s.top + dy});
      points.push_back({s.left + dx, s.bottom - 1 - dy});
      points.push_back({s.right - 1 - dx, s.bottom - 1 - dy});
    }
  }
  return points;
}

// Whether the window shows itself at screen point `p` (inside its region).
bool Covers(HWND window, POINT p) {
  RECT r;
  GetWindowRect(window, &r);
  win::UniqueGdiObject region(CreateRectRgn(0, 0, 0, 0));
  if (GetWindowRgn(window, static_cast<HRGN>(region.get())) == ERROR) return PtInRect(&r, p) != 0;
  return PtInRegion(static_cast<HRGN>(region.get()), p.x - r.left, p.y - r.top) != 0;
}

struct Expectation {
  POINT at;   // on the screen
  POINT pic;  // in the shadow's picture
  int alpha;
};

void Pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

Rgb At(const Image& shot, POINT p) { return shot.at(p.x, p.y); }

// Pumps messages and captures the screen until `done` accepts a capture that
// equals the one before it (the compositor has finished painting), for at
// most kScreenTimeoutMs. Returns that capture, or nothing when the bound
// passed.
std::optional<Image> CaptureWhen(const std::function<bool(const Image&)>& done) {
  const ULONGLONG end = GetTickCount64() + kScreenTimeoutMs;
  std::optional<Image> previous;
  while (GetTickCount64() < end) {
    Pump();
    Image shot = testing_support::CaptureWholeScreen();
    if (done(shot) && previous && *previous == shot) return shot;
    previous = std::move(shot);
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
  }
  return std::nullopt;
}

// The window's silhouette when the shadow is drawn.
struct Shape {
  const char* name;                // also the screenshot's name
  std::vector<PixelRect> outline;  // the window's region before the shadow comes; none: the start-up wiring
};

// A window of `shape` at `at` with its shadow, owned as in the installer by
// the application's hidden window; the shadow comes while the window is
// still hidden.
struct DecoratedWindow {
  DecoratedWindow(const Shape& shape, const RECT& at) {
    app.reset(MakeWindow(L"app", WS_POPUP, 0, 0, 0, 0, nullptr));
    form.reset(MakeWindow(L"form", WS_POPUP, at.left, at.top, at.right - at.left, at.bottom - at.top, app.get()));
    if (!app || !form) return;
    if (shape.outline.empty()) {
      shadow = DecorateMainWindow(app.get(), form.get());
    } else {
      HRGN region = CreateRectRgn(0, 0, 0, 0);
      for (const PixelRect& r : shape.outline) {
        win::UniqueGdiObject part(CreateRectRgn(r.left, r.top, r.right, r.bottom));
        CombineRgn(region, region, static_cast<HRGN>(part.get()), RGN_OR);
      }
      if (!SetWindowRgn(form.get(), region, TRUE)) DeleteObject(region);
      shadow = std::make_unique<TFormShadow>(app.get());
      shadow->Attach(form.get());
      shadow->SetActive(true);
    }
    ShowWindow(form.get(), SW_SHOWNORMAL);
    UpdateWindow(form.get());
  }

  win::UniqueWindow app, form;
  std::unique_ptr<TFormShadow> shadow;  // goes first
};

// The lowest channel of the darkest pixel of `shot` among `expected`.
std::pair<const Expectation*, int> Darkest(const Image& shot, const std::vector<Expectation>& expected) {
  std::pair<const Expectation*, int> darkest{nullptr, 256};
  for (const Expectation& e : expected) {
    const Rgb c = At(shot, e.at);
    if (const int low = std::min({c.r, c.g, c.b}); low < darkest.second) darkest = {&e, low};
  }
  return darkest;
}

// The pixels that differ from the shadow blended over the desktop, the first
// few described.
std::string Mismatches(const Image& shot, const std::vector<Expectation>& expected) {
  int wrong = 0;
  std::string report;
  for (const Expectation& e : expected) {
    const Rgb want = Blended(e.alpha), got = At(shot, e.at);
    if (Near(got, want)) continue;
    if (++wrong <= 12) {
      report += "\n  picture (" + std::to_string(e.pic.x) + ", " + std::to_string(e.pic.y) + "), alpha " +
                std::to_string(e.alpha) + ": want " + Describe(want) + ", the screen shows " + Describe(got);
    }
  }
  if (wrong == 0) return {};
  return std::to_string(wrong) + " of " + std::to_string(expected.size()) + " pixels around the window differ:" +
         report;
}

class ShadowScreenshot : public testing::Test {
 protected:
  void SetUp() override {
    const int screenW = GetSystemMetrics(SM_CXSCREEN), screenH = GetSystemMetrics(SM_CYSCREEN);
    desktop_.reset(MakeWindow(L"desktop", WS_POPUP, 0, 0, screenW, screenH, nullptr));
    ASSERT_TRUE(desktop_);
    SetWindowLongPtrW(desktop_.get(), GWLP_USERDATA, 1);
    ShowWindow(desktop_.get(), SW_SHOWNOACTIVATE);
    UpdateWindow(desktop_.get());
    const int x = (screenW - kWidth) / 2, y = (screenH - kHeight) / 2;
    form_ = {x, y, x + kWidth, y + kHeight};
  }

  // Where the shadow belongs: 13 pixels beyond the window at the left and
  // top, 19 at the right and bottom.
  RECT ShadowRect() const { return {form_.left - 13, form_.top - 13, form_.right + 19, form_.bottom + 19}; }

  void ExpectBlendedShadow(const Shape& shape);

  win::UniqueWindow desktop_;
  RECT form_{};
};

void ShadowScreenshot::ExpectBlendedShadow(const Shape& shape) {
  const RECT s = ShadowRect();
  const std::vector<POINT> probes = ProbePoints(s);
  const Rgb desktop = FromColorRef(kDesktop);
  ASSERT_TRUE(CaptureWhen([&](const Image& shot) {
    return std::all_of(probes.begin(), probes.end(), [&](POINT p) { return At(shot, p) == desktop; });
  })) << "the screen never showed the bare desktop (" << Describe(desktop) << ") where the shadow comes";

  const DecoratedWindow window(shape, form_);
  ASSERT_TRUE(window.form);
  const PictureAlpha picture(kWidth, kHeight, shape.outline);
  std::vector<Expectation> expected;
  for (const POINT p : probes) {
    const POINT pic{p.x - s.left, p.y - s.top};
    if (!Covers(window.form.get(), p)) expected.push_back({p, pic, picture.At(pic.x, pic.y)});
  }
  const auto densest = std::max_element(expected.begin(), expected.end(),
                                        [](const Expectation& a, const Expectation& b) { return a.alpha < b.alpha; });
  ASSERT_TRUE(densest != expected.end() && densest->alpha > 128);

  // The compositor starts on its own time; until it runs, the X server shows
  // the shadow opaque, dark where it is thin. Blended, every pixel is a mix
  // of the light desktop and the light-blue shadow, none darker than both.
  const int dimmest = std::min({kShadowColor.r, kShadowColor.g, kShadowColor.b, desktop.r, desktop.g, desktop.b}) - 8;
  const std::optional<Image> blended = CaptureWhen([&](const Image& shot) {
    return At(shot, densest->at) != desktop && Darkest(shot, expected).second >= dimmest;
  });
  const Image shot = blended ? *blended : testing_support::CaptureWholeScreen();
  if (const std::wstring dir = testing_support::EnvVar(L"ARTIFACT_DIR"); !dir.empty()) {
    const std::string name = shape.name;
    testing_support::SavePng(shot, dir + L"\\" + std::wstring(name.begin(), name.end()) + L".png");
  }
  if (!blended) {
    const Expectation& dark = *Darkest(shot, expected).first;
    FAIL() << "within " << kScreenTimeoutMs / 1000 << " s the screen never settled on a shadow blended over the "
           << "desktop (" << Describe(desktop) << "): where the shadow is densest, at (" << densest->at.x << ", "
           << densest->at.y << "), it shows " << Describe(At(shot, densest->at)) << "; its darkest pixel, at ("
           << dark.at.x << ", " << dark.at.y << "), shows " << Describe(At(shot, dark.at))
           << " (darker than the shadow colour and the desktop both: drawn opaque, for want of a compositing "
           << "manager or for an opaque picture)";
  }

  const POINT inside{(form_.left + form_.right) / 2, (form_.top + form_.bottom) / 2};
  EXPECT_EQ(At(shot, inside), FromColorRef(kBody)) << "the window is not drawn";
  const std::string wrong = Mismatches(shot, expected);
  EXPECT_TRUE(wrong.empty()) << wrong;
}

TEST_F(ShadowScreenshot, BlendsOverTheDesktopAsThePictureSays) {
  // The picture is symmetric left to right for a rectangular window; an L
  // shape tells its sides apart.
  const Shape shapes[] = {
      {"shadow", {}},
      {"shadow_l_shape", {{0, 0, kWidth, 100}, {0, 100, 300, kHeight}}},
  };
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.name);
    ExpectBlendedShadow(shape);
  }
}

}  // namespace
}  // namespace setup
