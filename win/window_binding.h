#pragma once
// The binding of a window object of ours to its HWND, as a window class that
// knows nothing but its object: the object is CreateWindowExW's last argument
// (lpCreateParams), bound in WM_NCCREATE and kept in GWLP_USERDATA until
// WM_NCDESTROY. No global map, no window property.
#include <windows.h>

namespace win {

// Binds `object` to `window` (null unbinds). Also for a window of a system
// class that we subclass: those classes leave GWLP_USERDATA to the
// application.
template <typename T>
void BindWindowObject(HWND window, T* object) {
  SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(object));
}

// The object bound to `window`, or null.
template <typename T>
T* WindowObject(HWND window) {
  return reinterpret_cast<T*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

// For the window procedure of one of our classes: the object the message is
// for. WM_NCCREATE binds the object given to CreateWindowExW; WM_NCDESTROY,
// the window's last message, returns it one last time and unbinds it.
// Messages before WM_NCCREATE (WM_GETMINMAXINFO may come first) and after
// WM_NCDESTROY have no object: null.
template <typename T>
T* BoundWindowObject(HWND window, UINT message, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* object = static_cast<T*>(reinterpret_cast<const CREATESTRUCTW*>(lParam)->lpCreateParams);
    BindWindowObject(window, object);
    return object;
  }
  T* object = WindowObject<T>(window);
  if (message == WM_NCDESTROY) BindWindowObject<T>(window, nullptr);
  return object;
}

}  // namespace win
