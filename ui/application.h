#pragma once
// The application object: the thread's COM apartment, the hidden top-level
// window that owns the forms and carries the taskbar entry, the title, the
// modal message boxes, the terminate request, the default error report and
// the message loop.
//
// The hidden window (class "TApplication") is a popup of zero size at the
// centre of the screen with a caption and a minimise box, as the old class
// library made it: zero size means nothing of it can be seen, while being
// a visible, unowned window gives it the taskbar button, labelled with the
// application title. The main window is owned by it, so the main window
// has no taskbar button of its own and its caption stays separate from the
// taskbar title. Activating the hidden window (the taskbar button) passes
// the activation on to the main window.
//
// The application uses the widget layer and never the reverse: it gives each
// form its owner window and its error report (Owner()), makes its main form's
// granted close request end the loop, and lets forms handle their keys
// (IsFormMessage) in its loop. There may be more than one application object;
// nothing of it is global.
#include <windows.h>

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "ui/form.h"
#include "win/callback_guard.h"
#include "win/handles.h"

namespace ui {

class Application {
 public:
  // Answers a message box instead of showing it (tests): receives the text,
  // the caption and the flags; returns the button's id (IDOK, IDYES, ...).
  using MessageBoxHook =
      std::function<int(const std::wstring& text, const std::wstring& caption, UINT flags)>;

  Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;
  // Destroys the hidden window (and with it the windows it owns), then ends
  // COM for the thread. The forms it owns go before it.
  ~Application();

  // COM for this thread (single-threaded apartment), the common controls,
  // and the hidden window, with `icon` on its taskbar button (null: the
  // system's application icon; the first application of the process sets
  // it). Throws setup::Error when the window cannot be made.
  void Initialize(HICON icon = nullptr);

  // The hidden top-level window that owns the main window.
  HWND Handle() const { return window_.get(); }
  // What a form of this application is created with: the hidden window as
  // its owner, and the default error report (ShowError).
  FormOwner Owner() const { return {window_.get(), report_}; }

  // The icons of the hidden window, from now on: `big` on the taskbar
  // button and in the task switcher, `small` where the system shows a small
  // one. The application keeps them until it goes; null keeps the class's.
  void SetIcons(win::UniqueIcon big, win::UniqueIcon small);

  // The title on the taskbar (GBK); at first the executable's name without
  // its extension.
  void SetTitle(std::string_view gbk);
  std::string Title() const;

  // A system message box owned by the hidden window, modal for the whole
  // application: the application's visible windows are disabled while it is
  // open and enabled again afterwards. Texts are GBK. Returns the button's
  // id. The `Wide` form takes UTF-16 texts. (<windows.h>, included above,
  // renames MessageBox to MessageBoxW everywhere, this method included.)
  int MessageBox(std::string_view gbkText, std::string_view gbkCaption, UINT flags);
  int MessageBoxWide(const std::wstring& text, const std::wstring& caption, UINT flags);
  void SetMessageBoxHook(MessageBoxHook hook) { messageBoxHook_ = std::move(hook); }

  // A request to end: the message loop stops once the handler that asked
  // returns. Nothing is torn down here: open message boxes stay until
  // answered, windows are destroyed by their owners after Run returns.
  void Terminate();
  bool Terminated() const { return terminated_; }

  // The default error report: a message box with the error's text (read in
  // the encoding setup::Error says it is in), the application title as
  // caption, an error icon and OK. Never throws.
  void ShowException(const std::exception& e) noexcept;
  // The same for an exception of any type.
  void ShowError(std::exception_ptr error) noexcept;
  // The same for the exception being handled; call it inside a catch block.
  void ShowCurrentException() noexcept { ShowError(std::current_exception()); }

  // Runs `f`; an exception that escapes it is reported with ShowError.
  // Returns false when one did.
  template <typename F>
  bool Guard(F&& f) noexcept {
    return win::Guard(report_, std::forward<F>(f));
  }

  // Shows `main` centred (unless termination was already requested), then
  // handles messages until termination is requested, then returns; the
  // caller destroys the forms, before the application (its window owns
  // theirs).
  void Run(Form& main);
  // What Run does before its loop: makes `main` the main form (a granted
  // close request of it requests termination; the taskbar's close and
  // activation go to it), shows the hidden window (the taskbar entry) and
  // `main`, centred the first time.
  void ShowMainForm(Form& main);
  // Handles the messages that are waiting, then returns (tests, and code
  // that must let the window catch up).
  void ProcessMessages();

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  LRESULT HandleMessage(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  void SetMainForm(Form& main);
  // The main form's window while it exists, else null.
  HWND MainWindow() const;
  void Dispatch(MSG& msg);

  std::optional<win::ComInit> com_;
  // Declared before the window, so that they go after it.
  win::UniqueIcon bigIcon_, smallIcon_;
  win::UniqueWindow window_;
  std::wstring title_;
  bool terminated_ = false;
  // The main form's window: a handle rather than the form, which may go
  // first; IsWindow tells whether it is still there.
  HWND mainWindow_ = nullptr;
  MessageBoxHook messageBoxHook_;
  const win::ErrorReport report_ = [this](std::exception_ptr error) { ShowError(error); };
};

}  // namespace ui
