// A stand-in for the desktop's shell (Explorer), which Wine does not start:
// makes its one window the shell window (SetShellWindow) and runs until the
// window is closed. Programs that open pages as the desktop's user start
// them as its children.
#include <windows.h>

extern "C" __declspec(dllimport) BOOL WINAPI SetShellWindow(HWND);

namespace {

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = instance;
  windowClass.lpszClassName = L"TestShellWindow";
  if (!RegisterClassW(&windowClass)) return 1;
  const HWND window = CreateWindowExW(WS_EX_TOOLWINDOW, L"TestShellWindow", L"test shell", WS_POPUP, 0, 0, 1, 1,
                                      nullptr, nullptr, instance, nullptr);
  if (!window || !SetShellWindow(window)) return 2;
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
  return 0;
}
