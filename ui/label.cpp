/*
 * Creates labels on the system STATIC class and sizes them to their text by measuring it with
 * DrawTextW in the effective font. The sizing runs after creation and from the TextChanged and
 * FontChanged hooks, and only while auto-size is on. LinkLabel adds a hand cursor, hover tracking
 * and a current colour that TextColor hands to the reflected colour message. A click opens its
 * address, then runs the base click.
 */
#include "ui/label.h"

#include <shellapi.h>

#include "base/strings.h"
#include "win/handles.h"
#include "win/text.h"

namespace ui {

void Label::Create(Control& parent, int id, const Rect& r, std::string_view text, bool wrap) {
  CreateLabel(parent, id, r, text, wrap, 0);
}

void Label::CreateLabel(Control& parent, int id, const Rect& r, std::string_view text, bool wrap, DWORD extraStyle) {
  wrap_ = wrap;
  // SS_LEFT breaks lines at the width, SS_LEFTNOWORDWRAP does not; texts
  // are shown as they are ('&' is no accelerator).
  const DWORD style = WS_VISIBLE | SS_NOPREFIX | (wrap ? SS_LEFT : SS_LEFTNOWORDWRAP) | extraStyle;
  CreateHandle(&parent, {.className = L"STATIC", .style = style, .rect = r, .id = id, .text = text});
  // AdjustSize returns early without a window, so the label can only be measured after
  // CreateHandle.
  if (autoSize_) AdjustSize();
}

void Label::TextChanged() {
  if (autoSize_) AdjustSize();
}

void Label::FontChanged() {
  if (autoSize_) AdjustSize();
}

void Label::AdjustSize() {
  HWND hwnd = Handle();
  if (!hwnd) return;
  std::wstring text = win::WideFromGbk(Text());
  // A single space keeps one line's height for an empty text.
  if (text.empty()) text = L" ";  // an empty label keeps one line's height
  Rect bounds = Bounds();
  // A wrapping label measures at its own width, so DT_WORDBREAK breaks lines there. A plain label
  // starts at width 0 and DT_CALCRECT widens the rect to the longest line.
  RECT calc{0, 0, wrap_ ? bounds.width : 0, 0};
  {
    // The scope releases the DC and restores its font before SetBounds moves the window.
    const win::WindowDc dc(hwnd);
    win::SelectGuard font(dc.get(), FontHandle(EffectiveFont()));
    DrawTextW(dc.get(), text.c_str(), static_cast<int>(text.size()), &calc,
              DT_CALCRECT | DT_EXPANDTABS | DT_NOPREFIX | (wrap_ ? DT_WORDBREAK : 0));
  }
  if (!wrap_) bounds.width = calc.right;
  bounds.height = calc.bottom;
  SetBounds(bounds);
}

void LinkLabel::Create(Control& parent, int id, const Rect& r, std::string_view text) {
  // SS_NOTIFY: the label takes the mouse and reports clicks.
  UseHandCursor();
  TrackHover();
  CreateLabel(parent, id, r, text, false, SS_NOTIFY);
  linkColor_ = current_ = EffectiveFont().color;
}

void LinkLabel::SetLinkColor(COLORREF c) {
  linkColor_ = c;
  SetCurrentColor(c);
}

void LinkLabel::SetCurrentColor(COLORREF c) {
  current_ = c;
  if (Handle()) InvalidateRect(Handle(), nullptr, TRUE);
}

void LinkLabel::SetUrl(std::string gbk) {
  url_ = std::move(gbk);
  // The hand cursor shows only while the address is not blank.
  UseHandCursor(!setup::IsBlank(url_));
}

void LinkLabel::Click() {
  if (!setup::IsBlank(url_)) {
    if (OpenUrl) {
      OpenUrl(url_);
    } else {
      ShellExecuteW(nullptr, L"open", win::WideFromGbk(url_).c_str(), nullptr, nullptr, SW_SHOW);
    }
  }
  Label::Click();
}

// The repaint in SetCurrentColor lets the next colour message pick up the new value through
// TextColor.
void LinkLabel::HoverChanged() { SetCurrentColor(Hover() ? hoverColor_ : linkColor_); }

}  // namespace ui
