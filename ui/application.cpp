#include "ui/application.h"

#include <commctrl.h>

#include <stdexcept>
#include <vector>

#include "win/files.h"
#include "win/system_error.h"
#include "win/text.h"
#include "win/window_binding.h"
#include "win/window_class.h"

namespace ui {
namespace {

constexpr wchar_t kWindowClass[] = L"TApplication";
// Posted to the hidden window: hand the activation on to the main window.
constexpr UINT kActivateMainForm = WM_APP + 1;

// The executable's file name without folder and extension: the title until
// the program sets one.
std::wstring ExecutableTitle() {
  std::wstring name = win::ModulePath();
  name = name.substr(name.find_last_of(L"\\/") + 1);
  if (const size_t dot = name.rfind(L'.'); dot != std::wstring::npos) name.resize(dot);
  return name;
}

BOOL CALLBACK CollectTaskWindow(HWND hwnd, LPARAM list) noexcept {
  // Out of memory ends the walk; the windows collected so far are disabled.
  return win::Guard(nullptr, [&] {
    if (IsWindowVisible(hwnd) && IsWindowEnabled(hwnd)) reinterpret_cast<std::vector<HWND>*>(list)->push_back(hwnd);
  });
}

// Disables the thread's visible top-level windows (but `keep`) for its
// lifetime, then enables them again and gives the activation back to the
// window that had it.
class TaskWindowsDisabled {
 public:
  explicit TaskWindowsDisabled(HWND keep) : active_(GetActiveWindow()) {
    EnumThreadWindows(GetCurrentThreadId(), CollectTaskWindow, reinterpret_cast<LPARAM>(&windows_));
    std::erase(windows_, keep);
    for (HWND hwnd : windows_) EnableWindow(hwnd, FALSE);
  }
  TaskWindowsDisabled(const TaskWindowsDisabled&) = delete;
  TaskWindowsDisabled& operator=(const TaskWindowsDisabled&) = delete;
  ~TaskWindowsDisabled() {
    for (HWND hwnd : windows_) {
      if (IsWindow(hwnd)) EnableWindow(hwnd, TRUE);
    }
    if (active_ && IsWindow(active_) && IsWindowVisible(active_)) SetActiveWindow(active_);
  }

 private:
  HWND active_;
  std::vector<HWND> windows_;
};

}  // namespace

Application::Application() : title_(ExecutableTitle()) {}

Application::~Application() {
  window_.reset();
  com_.reset();
}

void Application::Initialize(HICON icon) {
  if (!com_) com_.emplace();
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&controls);
  if (window_) return;

  if (!win::RegisterWindowClass(kWindowClass, WindowProc, 0, icon ? icon : LoadIconW(nullptr, IDI_APPLICATION))) {
    win::ThrowSystemError("cannot register the application window class");
  }
  // Zero size at the centre of the screen: it exists, carries the taskbar
  // button and the title, and shows nothing.
  HWND hwnd = CreateWindowExW(0, kWindowClass, title_.c_str(),
                              WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX,
                              GetSystemMetrics(SM_CXSCREEN) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 0, 0,
                              nullptr, nullptr, GetModuleHandleW(nullptr), this);
  if (!hwnd) win::ThrowSystemError("cannot create the application window");
  window_.reset(hwnd);
}

void Application::SetIcons(win::UniqueIcon big, win::UniqueIcon small) {
  if (window_) {
    SendMessageW(window_.get(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big.get()));
    SendMessageW(window_.get(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small.get()));
  }
  bigIcon_ = std::move(big);
  smallIcon_ = std::move(small);
}

void Application::SetTitle(std::string_view gbk) {
  title_ = win::WideFromGbk(gbk);
  if (window_) SetWindowTextW(window_.get(), title_.c_str());
}

std::string Application::Title() const { return win::GbkFromWide(title_); }

int Application::MessageBox(std::string_view gbkText, std::string_view gbkCaption, UINT flags) {
  return MessageBoxWide(win::WideFromGbk(gbkText), win::WideFromGbk(gbkCaption), flags);
}

int Application::MessageBoxWide(const std::wstring& text, const std::wstring& caption, UINT flags) {
  TaskWindowsDisabled modal(window_.get());
  if (messageBoxHook_) return messageBoxHook_(text, caption, flags);
  return ::MessageBoxW(window_.get(), text.c_str(), caption.c_str(), flags);
}

void Application::Terminate() {
  terminated_ = true;
  // Wakes the loop if it waits; WM_NULL ends no modal loop on its way.
  if (window_) PostMessageW(window_.get(), WM_NULL, 0, 0);
}

void Application::ShowException(const std::exception& e) noexcept {
  try {
    MessageBoxWide(win::ErrorText(e), title_, MB_OK | MB_ICONERROR);
  } catch (...) {
    // Nothing is left to report it with.
  }
}

void Application::ShowError(std::exception_ptr error) noexcept {
  if (!error) return;  // no exception to report
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    ShowException(e);
  } catch (...) {
    ShowException(std::runtime_error("Unknown error"));
  }
}

void Application::SetMainForm(Form& main) {
  mainWindow_ = main.Handle();
  main.SetCloseAction([this] { Terminate(); });
}

HWND Application::MainWindow() const { return mainWindow_ && IsWindow(mainWindow_) ? mainWindow_ : nullptr; }

void Application::ShowMainForm(Form& main) {
  SetMainForm(main);
  if (window_ && !IsWindowVisible(window_.get())) ShowWindow(window_.get(), SW_SHOWNOACTIVATE);
  main.Show();
}

void Application::Run(Form& main) {
  SetMainForm(main);
  if (terminated_) return;
  ShowMainForm(main);
  MSG msg;
  while (!terminated_) {
    const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got == 0 || got == -1) {
      terminated_ = true;
      break;
    }
    Dispatch(msg);
  }
}

void Application::ProcessMessages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      terminated_ = true;
      break;
    }
    Dispatch(msg);
  }
}

void Application::Dispatch(MSG& msg) {
  // Tab and Shift+Tab move the focus in the form's focus order.
  if (IsFormMessage(msg)) return;
  TranslateMessage(&msg);
  DispatchMessageW(&msg);
}

LRESULT CALLBACK Application::WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto* self = win::BoundWindowObject<Application>(hwnd, msg, lp);
  if (!self) return DefWindowProcW(hwnd, msg, wp, lp);
  LRESULT result = 0;
  if (!self->Guard([&] { result = self->HandleMessage(hwnd, msg, wp, lp); })) return 0;
  return result;
}

LRESULT Application::HandleMessage(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CLOSE:
      // The taskbar's Close: a close request to the main window.
      if (HWND main = MainWindow()) SendMessageW(main, WM_CLOSE, 0, 0);
      return 0;
    case WM_ACTIVATE:
      if (LOWORD(wp) != WA_INACTIVE) PostMessageW(hwnd, kActivateMainForm, 0, 0);
      return 0;
    case kActivateMainForm:
      if (HWND main = MainWindow(); main && IsWindowVisible(main) && IsWindowEnabled(main)) SetActiveWindow(main);
      return 0;
    case WM_GETMINMAXINFO:
      // Nothing may grow the window beyond zero size.
      reinterpret_cast<MINMAXINFO*>(lp)->ptMinTrackSize = {0, 0};
      return 0;
    case WM_NCDESTROY:
      // Gone, also when destroyed by someone else: nothing is left to own.
      static_cast<void>(window_.release());
      break;
    default:
      break;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace ui
