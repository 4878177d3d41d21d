#include "ui/form.h"

namespace ui {
namespace {

// Sent by IsFormMessage to a top-level window: "a key press for you or one
// of your controls" (lParam: the MSG). A form answers 1 when it takes it;
// other windows leave it to DefWindowProc, which answers 0.
UINT FormKeyMessage() {
  static const UINT message = RegisterWindowMessageW(L"ui.Form.KeyMessage");
  return message;
}

}  // namespace

bool IsFormMessage(const MSG& msg) {
  if (msg.message != WM_KEYDOWN || !msg.hwnd) return false;
  HWND root = GetAncestor(msg.hwnd, GA_ROOT);
  return root && SendMessageW(root, FormKeyMessage(), 0, reinterpret_cast<LPARAM>(&msg)) == 1;
}

Form::~Form() { DestroyHandle(); }

void Form::CreateForm(const FormOwner& owner, const wchar_t* className, std::string_view caption, int clientWidth,
                      int clientHeight) {
  RegisterOwnClass(className, CS_DBLCLKS);
  // WS_POPUP without border or caption: the client area is the window.
  CreateHandle(nullptr, {.className = className,
                         .ownClass = true,
                         .style = WS_POPUP | WS_CLIPCHILDREN,
                         .rect = {0, 0, clientWidth, clientHeight},
                         .text = caption,
                         .owner = owner.window,
                         .report = owner.report});
}

void Form::SetVisible(bool visible) {
  HWND hwnd = Handle();
  if (!hwnd) return;
  if (!visible) {
    ShowWindow(hwnd, SW_HIDE);
    return;
  }
  if (!centred_) {
    const Rect r = Bounds();
    SetWindowPos(hwnd, nullptr, (GetSystemMetrics(SM_CXSCREEN) - r.width) / 2,
                 (GetSystemMetrics(SM_CYSCREEN) - r.height) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    centred_ = true;
  }
  if (IsWindowVisible(hwnd)) return;
  ShowWindow(hwnd, SW_SHOW);
  SetForegroundWindow(hwnd);
  ParentShown();
  if (!IsChild(hwnd, GetFocus())) SelectFirst();
}

void Form::Close() {
  if (Handle()) SendMessageW(Handle(), WM_CLOSE, 0, 0);
}

void Form::DestroyHandle() {
  if (!Handle()) return;
  if (OnDestroy) win::Guard(ErrorReport(), OnDestroy);
  DestroyWindow(Handle());
}

bool Form::TranslateKey(const MSG& msg) {
  if (msg.message == WM_KEYDOWN && msg.wParam == VK_TAB) return SelectNext(GetKeyState(VK_SHIFT) < 0);
  return false;
}

LRESULT Form::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == FormKeyMessage()) return TranslateKey(*reinterpret_cast<const MSG*>(lp)) ? 1 : 0;
  switch (msg) {
    case WM_CLOSE: {
      bool canClose = true;
      if (OnCloseQuery) OnCloseQuery(canClose);
      if (canClose) {
        if (closeAction_) {
          closeAction_();
        } else {
          Hide();
        }
      }
      return 0;
    }
    case WM_ACTIVATE:
      // Remember the focused control across deactivation (a message box, an
      // other program) and give it back on return.
      if (LOWORD(wp) == WA_INACTIVE) {
        HWND focus = GetFocus();
        if (IsChild(Handle(), focus)) lastFocus_ = focus;
      } else if (lastFocus_ && IsWindow(lastFocus_) && IsWindowVisible(lastFocus_) && IsWindowEnabled(lastFocus_) &&
                 CanBeSeen(lastFocus_)) {
        SetFocus(lastFocus_);
      } else {
        SelectFirst();
      }
      return 0;
    default:
      return Control::WndProc(msg, wp, lp);
  }
}

}  // namespace ui
