#pragma once
// A form: a borderless top-level window holding the controls of one layout.
// It knows only what it is given: the window that owns it, where errors that
// escape its handlers go, and what a granted close request does.
#include <windows.h>

#include <functional>
#include <string_view>

#include "ui/control.h"
#include "win/callback_guard.h"

namespace ui {

// What whoever shows a form gives it at creation.
struct FormOwner {
  HWND window = nullptr;    // owns the form's window; null: an unowned window
  win::ErrorReport report;  // errors that escape the form's and its controls' handlers
};

class Form : public Control {
 public:
  // Destroys the window if a derived form has not done so. A derived form
  // whose OnDestroy reaches its own members calls DestroyHandle() in its
  // own destructor, while those members still exist.
  ~Form() override;

  // Creates the window, hidden: no border, no title bar, `clientWidth` x
  // `clientHeight` pixels, window class `className` (registered here),
  // owned by `owner.window`.
  void CreateForm(const FormOwner& owner, const wchar_t* className, std::string_view caption, int clientWidth,
                  int clientHeight);

  // Showing the form the first time centres it on the screen. Showing
  // activates it, tells its controls (pages run their OnShow) and gives
  // the focus to the first control in focus order that can take it.
  void SetVisible(bool visible) override;

  // Asks to close, as the system's close command does: OnCloseQuery decides
  // (canClose is true on entry); when granted, the close action runs (the
  // application makes its main form's end the application), and without
  // one the form hides.
  void Close();
  std::function<void(bool& canClose)> OnCloseQuery;
  void SetCloseAction(std::function<void()> action) { closeAction_ = std::move(action); }

  // Runs OnDestroy (guarded: an error goes to the form's error report), then
  // destroys the window and with it every control's.
  void DestroyHandle();
  std::function<void()> OnDestroy;

  // Moves the focus in the form's focus order (see FocusOrder); false when
  // no control can take it.
  bool SelectNext(bool backwards) { return SelectNextControl(*this, backwards); }
  bool SelectFirst() { return SelectFirstControl(*this); }

 protected:
  LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  bool TranslateKey(const MSG& msg);

  bool centred_ = false;
  HWND lastFocus_ = nullptr;
  std::function<void()> closeAction_;
};

// The keyboard handling of forms, as IsDialogMessage is a dialog's: a message
// loop hands each message to it before translating and dispatching it. A key
// press is offered to the top-level window it belongs to; a form takes Tab
// and Shift+Tab, which move the focus in its focus order. Returns true when
// the message was taken: the loop then neither translates nor dispatches it.
bool IsFormMessage(const MSG& msg);

}  // namespace ui
