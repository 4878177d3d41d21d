#pragma once
// The registration of our window classes: every window class of ours is a
// class of the program's own module with the arrow cursor, registered once
// per process, whoever asks first.
#include <windows.h>

namespace win {

// Registers the class `name` of the program's module (GetModuleHandleW(
// nullptr)) with `procedure`, `style`, the arrow cursor and `icon` (null:
// none), unless the module has a class of that name already: that one is
// kept as it is. Returns false when the system refuses; GetLastError then
// says why.
[[nodiscard]] inline bool RegisterWindowClass(const wchar_t* name, WNDPROC procedure, UINT style = 0,
                                              HICON icon = nullptr) {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  if (GetClassInfoExW(instance, name, &wc)) return true;
  wc = {};
  wc.cbSize = sizeof wc;
  wc.style = style;
  wc.lpfnWndProc = procedure;
  wc.hInstance = instance;
  wc.hIcon = icon;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = name;
  return RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

}  // namespace win
