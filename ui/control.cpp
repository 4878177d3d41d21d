/*
 * Wraps Win32 windows in a tree of control objects, with free functions that give Tab and
 * Shift+Tab the focus order over that tree. CreateHandle makes a window either of an own class,
 * whose object is bound at WM_NCCREATE, or of a system class, subclassed by swapping its window
 * procedure. Both procedures hand messages to GuardedWndProc, which runs the overridable WndProc
 * under the error report. Own-class windows act as containers: they paint themselves and pass
 * their children's notifications to the child objects' OnReflected. Font and background colour are
 * looked up through the parent chain.
 */
#include "ui/control.h"

#include <commctrl.h>

#include <algorithm>
#include <stdexcept>

#include "win/handles.h"
#include "win/system_error.h"
#include "win/text.h"
#include "win/window_binding.h"
#include "win/window_class.h"

namespace ui {
namespace {

// The window default of the layout: "宋体" 9 pt gray.
const Font& DefaultFont() {
  // Built on the first call and shared by every control for which neither it nor any ancestor has
  // a font.
  static const Font font;
  return font;
}

// `upper`, visible, covers all of `lower` (a sibling below it).
bool Covers(HWND upper, HWND lower) {
  RECT top, below, both;
  GetWindowRect(upper, &top);
  GetWindowRect(lower, &below);
  // The union equals the upper rectangle only when the lower one lies inside it; for example,
  // upper {0,0,100,20} and lower {10,5,50,15} give back {0,0,100,20}.
  return (GetWindowLongW(upper, GWL_STYLE) & WS_VISIBLE) && UnionRect(&both, &top, &below) && EqualRect(&both, &top);
}

bool TakesFocus(HWND window) {
  return (GetWindowLongW(window, GWL_STYLE) & WS_TABSTOP) && IsWindowEnabled(window);
}

}  // namespace

// A top-level window counts as seen whenever it exists. A child must reach into its parent's
// client area, and no sibling above it may cover it. Ancestors further up are not checked.
bool CanBeSeen(HWND window) {
  if (!window || !(GetWindowLongW(window, GWL_STYLE) & WS_CHILD)) return window != nullptr;
  RECT own, client, common;
  GetWindowRect(window, &own);
  HWND parent = GetParent(window);
  GetClientRect(parent, &client);
  // The rectangle's two corners are mapped from parent client coordinates to the screen, so they
  // compare with GetWindowRect's screen coordinates.
  MapWindowPoints(parent, nullptr, reinterpret_cast<POINT*>(&client), 2);
  if (!IntersectRect(&common, &own, &client)) return false;
  for (HWND above = GetWindow(window, GW_HWNDPREV); above; above = GetWindow(above, GW_HWNDPREV)) {
    if (Covers(above, window)) return false;
  }
  return true;
}

// Depth first: each control comes before its descendants, and siblings come in creation order. A
// child without a window is skipped with its whole subtree. A child that fails the test, such as a
// panel without WS_TABSTOP, still has its descendants walked.
std::vector<HWND> FocusOrder(const Control& root) {
  std::vector<HWND> order;
  auto walk = [&order](const Control& c, auto& self) -> void {
    for (const Control* child : c.Children()) {
      HWND h = child->Handle();
      if (!h) continue;
      if ((GetWindowLongW(h, GWL_STYLE) & WS_TABSTOP) && IsWindowVisible(h) && IsWindowEnabled(h) &&
          CanBeSeen(h)) {
        order.push_back(h);
      }
      self(*child, self);
    }
  };
  walk(root, walk);
  return order;
}

// Wraps around: with three controls, backwards from index 0 gives (0+3-1)%3 = 2, and forwards from
// 2 gives 0. Focus outside the order goes to the first or, backwards, the last. With no candidates
// nothing changes and the result is false.
bool SelectNextControl(const Control& root, bool backwards) {
  const std::vector<HWND> order = FocusOrder(root);
  if (order.empty()) return false;
  const auto at = std::find(order.begin(), order.end(), GetFocus());
  size_t next = 0;
  if (at == order.end()) {
    next = backwards ? order.size() - 1 : 0;
  } else {
    const size_t i = static_cast<size_t>(at - order.begin());
    next = backwards ? (i + order.size() - 1) % order.size() : (i + 1) % order.size();
  }
  SetFocus(order[next]);
  return true;
}

bool SelectFirstControl(const Control& root) {
  const std::vector<HWND> order = FocusOrder(root);
  if (order.empty()) return false;
  SetFocus(order.front());
  return true;
}

Control::~Control() {
  // Children lose their parent pointer, so their own destructors do not erase themselves from this
  // object's vector once it is gone.
  for (Control* child : children_) child->parent_ = nullptr;
  if (parent_) std::erase(parent_->children_, this);
  if (hwnd_) {
    HWND hwnd = hwnd_;
    // Unbinding first keeps the messages sent during destruction away from this object. Child
    // windows die with this one, and their objects unbind themselves at WM_NCDESTROY.
    Unbind();
    DestroyWindow(hwnd);
  }
}

void Control::RegisterOwnClass(const wchar_t* name, UINT classStyle) {
  if (!win::RegisterWindowClass(name, OwnClassProc, classStyle)) {
    win::ThrowSystemError("cannot register a window class");
  }
}

void Control::CreateHandle(Control* parent, const CreateParams& p) {
  // A window may be created only once. A child takes its parent's error report and window; a
  // top-level control takes the owner and report from `p`.
  if (hwnd_) throw std::logic_error("ui: a control's window was created twice");
  parent_ = parent;
  if (parent) parent->children_.push_back(this);
  ownClass_ = p.ownClass;
  report_ = parent ? parent->report_ : p.report;
  HWND parentWindow = parent ? parent->hwnd_ : p.owner;
  const DWORD style = p.style | (parent ? WS_CHILD | WS_CLIPSIBLINGS : 0);
  // For a child the menu parameter carries the control id.
  HMENU id = parent ? reinterpret_cast<HMENU>(static_cast<INT_PTR>(p.id)) : nullptr;
  HWND hwnd = CreateWindowExW(p.exStyle, p.className, win::WideFromGbk(p.text).c_str(), style, p.rect.left,
                              p.rect.top, p.rect.width, p.rect.height, parentWindow, id,
                              GetModuleHandleW(nullptr), ownClass_ ? this : nullptr);
  if (!hwnd) {
    // The error code is read before the other calls can overwrite it. The link to the parent is
    // undone, so a failed control is in no tree.
    const DWORD error = GetLastError();
    if (parent) std::erase(parent->children_, this);
    parent_ = nullptr;
    win::ThrowSystemError("cannot create a window", error);
  }
  if (!ownClass_) {
    // A window of a system class is subclassed by replacing its procedure,
    // the object bound as for our own classes. (SetWindowSubclass would look
    // its data up in a window property at every message: a round trip to
    // the server under Wine.)
    hwnd_ = hwnd;
    // Bound before the procedure is swapped, since SubclassProc looks the object up at every
    // message. Messages sent during CreateWindowExW reach only the system procedure.
    win::BindWindowObject(hwnd, this);
    baseProc_ = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SubclassProc)));
  }
  // The inherited font is set without a redraw.
  SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(FontHandle(EffectiveFont())), FALSE);
  // A new child goes to the bottom of its siblings; the layout wants each
  // control above those created before it.
  if (parent) SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// Does nothing without a window, so a second call is harmless. A subclassed window gets its system
// procedure back.
void Control::Unbind() {
  if (!hwnd_) return;
  if (!ownClass_) SetWindowLongPtrW(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(baseProc_));
  win::BindWindowObject<Control>(hwnd_, nullptr);
  hwnd_ = nullptr;
}

LRESULT CALLBACK Control::OwnClassProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  Control* self = win::BoundWindowObject<Control>(hwnd, msg, lp);
  // Messages that find no bound object get the default procedure.
  if (!self) return DefWindowProcW(hwnd, msg, wp, lp);
  // For own classes hwnd_ is set only here, during CreateWindowExW, so that the handlers of
  // creation messages already have it.
  if (msg == WM_NCCREATE) self->hwnd_ = hwnd;
  // The last message a window gets: the object is detached and WndProc never sees it.
  if (msg == WM_NCDESTROY) {
    self->Unbind();
    return DefWindowProcW(hwnd, msg, wp, lp);
  }
  return self->GuardedWndProc(msg, wp, lp);
}

LRESULT CALLBACK Control::SubclassProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto* self = win::WindowObject<Control>(hwnd);
  if (msg == WM_NCDESTROY) {
    const WNDPROC base = self->baseProc_;
    self->Unbind();
    return CallWindowProcW(base, hwnd, msg, wp, lp);
  }
  return self->GuardedWndProc(msg, wp, lp);
}

LRESULT Control::GuardedWndProc(UINT msg, WPARAM wp, LPARAM lp) {
  // Copied because the handler may destroy the window and clear hwnd_.
  HWND hwnd = hwnd_;
  LRESULT result = 0;
  if (win::Guard(report_, [&] { result = WndProc(msg, wp, lp); })) return result;
  // A paint that failed must not come back at once.
  if (msg == WM_PAINT && IsWindow(hwnd)) ValidateRect(hwnd, nullptr);
  return 0;
}

LRESULT Control::DefaultProc(UINT msg, WPARAM wp, LPARAM lp) {
  // Own classes fall back to DefWindowProcW, subclassed windows to their saved system procedure.
  return ownClass_ ? DefWindowProcW(hwnd_, msg, wp, lp) : CallWindowProcW(baseProc_, hwnd_, msg, wp, lp);
}

LRESULT Control::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_SETCURSOR:
      if (handCursor_) {
        SetCursor(LoadCursorW(nullptr, IDC_HAND));
        return TRUE;
      }
      break;
    case WM_KEYDOWN:
      if (clickOnEnter_ && wp == VK_RETURN) {
        Click();
        return 0;
      }
      break;
    case WM_MOUSEMOVE:
      // The first move sets hover_ and asks for one WM_MOUSELEAVE; later moves change nothing
      // until the leave clears hover_ and the next move asks again.
      if (tracksHover_ && !hover_) {
        hover_ = true;
        // The system reports WM_MOUSELEAVE once the mouse leaves.
        TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, hwnd_, 0};
        TrackMouseEvent(&track);
        HoverChanged();
      }
      break;
    case WM_MOUSELEAVE:
      if (tracksHover_) {
        hover_ = false;
        HoverChanged();
      }
      break;
    default:
      break;
  }
  // Only own-class windows erase, paint and reflect; system-class windows keep their own drawing.
  if (ownClass_) {
    bool handled = false;
    const LRESULT result = ContainerMessage(msg, wp, lp, handled);
    if (handled) return result;
  }
  return DefaultProc(msg, wp, lp);
}

LRESULT Control::ContainerMessage(UINT msg, WPARAM wp, LPARAM lp, bool& handled) {
  HWND child = nullptr;
  switch (msg) {
    case WM_COMMAND:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN:
      child = reinterpret_cast<HWND>(lp);
      break;
    case WM_DRAWITEM:
      child = reinterpret_cast<DRAWITEMSTRUCT*>(lp)->hwndItem;
      break;
    case WM_NOTIFY:
      child = reinterpret_cast<NMHDR*>(lp)->hwndFrom;
      break;
    case WM_ERASEBKGND: {
      RECT rc;
      GetClientRect(hwnd_, &rc);
      // Returning 1 tells the system the background is erased.
      FillRect(reinterpret_cast<HDC>(wp), &rc, SolidBrush(BackgroundColor()));
      handled = true;
      return 1;
    }
    case WM_PAINT: {
      win::PaintCycle cycle(hwnd_);
      Paint(cycle.get());
      handled = true;
      return 0;
    }
    default:
      return 0;
  }
  // The child is looked up among our own children rather than through its
  // window property, which under Wine costs a round trip to the server at
  // every paint of every label.
  LRESULT result = 0;
  const auto target = std::find_if(children_.begin(), children_.end(), [&](Control* c) { return c->hwnd_ == child; });
  // A WM_COMMAND from a menu has no child window. That message, and one from a window that is not
  // a direct child object, stays unhandled and goes to the default procedure, as does a message
  // OnReflected declines.
  if (child && target != children_.end()) handled = (*target)->OnReflected(msg, wp, lp, result);
  return result;
}

bool Control::OnReflected(UINT msg, WPARAM wp, LPARAM, LRESULT& result) {
  switch (msg) {
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN: {
      HDC dc = reinterpret_cast<HDC>(wp);
      SetTextColor(dc, TextColor());
      SetBkColor(dc, BackgroundColor());
      // The child's colours, with the background brush for the rest of its area.
      result = reinterpret_cast<LRESULT>(SolidBrush(BackgroundColor()));
      return true;
    }
    case WM_COMMAND:
      // BN_CLICKED of a button, STN_CLICKED of a label that notifies.
      if (HIWORD(wp) == BN_CLICKED) {
        Click();
        result = 0;
        return true;
      }
      return false;
    default:
      return false;
  }
}

void Control::SetText(std::string_view gbk) {
  // Unlike the other setters, which ignore a missing window, this one throws.
  if (!hwnd_) throw std::logic_error("ui: SetText before the window exists");
  SetWindowTextW(hwnd_, win::WideFromGbk(gbk).c_str());
  TextChanged();
}

std::string Control::Text() const {
  if (!hwnd_) return {};
  // One extra place for the terminator. For "OK" the buffer holds 3, and GetWindowTextW copies and
  // returns 2, which becomes the length.
  std::wstring text(static_cast<size_t>(GetWindowTextLengthW(hwnd_)) + 1, L'\0');
  text.resize(static_cast<size_t>(GetWindowTextW(hwnd_, text.data(), static_cast<int>(text.size()))));
  return win::GbkFromWide(text);
}

void Control::SetVisible(bool visible) {
  if (!hwnd_) return;
  ShowWindow(hwnd_, visible ? SW_SHOWNA : SW_HIDE);
  // Shown over the focused control, this one takes the focus: a key press
  // must reach the control the user sees, never the one hidden under it.
  HWND focus = GetFocus();
  // The focus moves only from a sibling, and only to a control that takes the focus.
  if (!visible || !focus || focus == hwnd_ || GetParent(focus) != GetParent(hwnd_) || !TakesFocus(hwnd_)) return;
  // The walk goes upward in z-order from the focused control. Finding this control there means it
  // lies above the focused one.
  for (HWND above = GetWindow(focus, GW_HWNDPREV); above; above = GetWindow(above, GW_HWNDPREV)) {
    if (above == hwnd_) {
      if (Covers(hwnd_, focus)) SetFocus(hwnd_);
      return;
    }
  }
}

bool Control::Visible() const {
  return hwnd_ && (GetWindowLongW(hwnd_, GWL_STYLE) & WS_VISIBLE) != 0;
}

void Control::Enable(bool enabled) {
  if (hwnd_) EnableWindow(hwnd_, enabled);
}

bool Control::Enabled() const { return hwnd_ && IsWindowEnabled(hwnd_); }

Rect Control::Bounds() const {
  if (!hwnd_) return {};
  RECT r;
  GetWindowRect(hwnd_, &r);
  if (GetWindowLongW(hwnd_, GWL_STYLE) & WS_CHILD) {
    // A child's position is relative to its parent's client area; a top-level window keeps screen
    // coordinates.
    MapWindowPoints(nullptr, GetParent(hwnd_), reinterpret_cast<POINT*>(&r), 2);
  }
  return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

void Control::SetBounds(const Rect& r) {
  // Unchanged bounds move nothing. Skipping them matters for the file name
  // that changes per file during the installation: under Wine a
  // SetWindowPos costs round trips to the server even when nothing moves.
  if (hwnd_ && r != Bounds()) {
    SetWindowPos(hwnd_, nullptr, r.left, r.top, r.width, r.height, SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

void Control::SetTop(int top) {
  // Without a window Bounds is empty and SetBounds does nothing, so these setters do nothing
  // either.
  Rect r = Bounds();
  r.top = top;
  SetBounds(r);
}

void Control::SetWidth(int width) {
  Rect r = Bounds();
  r.width = width;
  SetBounds(r);
}

void Control::SetHeight(int height) {
  Rect r = Bounds();
  r.height = height;
  SetBounds(r);
}

void Control::Repaint() {
  if (hwnd_) {
    // Paints this window and its children now instead of waiting for WM_PAINT from the queue.
    RedrawWindow(hwnd_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  }
}

void Control::Click() {
  if (OnClick) OnClick();
}

void Control::SetFont(const Font& font) {
  // Kept even without a window: CreateHandle applies it later through EffectiveFont.
  font_ = font;
  if (!hwnd_) return;
  SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(FontHandle(font)), TRUE);
  FontChanged();
  InvalidateRect(hwnd_, nullptr, TRUE);
}

const Font& Control::EffectiveFont() const {
  // Own font first, then the nearest ancestor's, then the shared default.
  if (font_) return *font_;
  return parent_ ? parent_->EffectiveFont() : DefaultFont();
}

COLORREF Control::BackgroundColor() const {
  return parent_ ? parent_->BackgroundColor() : GetSysColor(COLOR_WINDOW);
}

void Control::ParentShown() {
  // Passed down through visible children only; a hidden child's subtree is not told.
  for (Control* child : children_) {
    if (child->Visible()) child->ParentShown();
  }
}

}  // namespace ui
