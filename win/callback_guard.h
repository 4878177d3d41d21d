#pragma once
// The one guard of the callbacks that the system calls (window and subclass
// procedures, enumeration callbacks, hooks). Nothing may unwind through the
// system's frames (MinGW's i686 exceptions cannot pass user32's), so what a
// callback lets escape is caught here and handed to an error report.
#include <exception>
#include <functional>

namespace win {

// Where an error that escaped a callback goes. Empty: the error is dropped,
// and the callback's fallback result stands.
using ErrorReport = std::function<void(std::exception_ptr)>;

// Runs `callback`; returns false when an exception escaped it, after handing
// the exception to `report`. What the report itself throws is dropped.
template <typename F>
bool Guard(const ErrorReport& report, F&& callback) noexcept {
  try {
    callback();
    return true;
  } catch (...) {
    if (report) {
      try {
        report(std::current_exception());
      } catch (...) {
        // Nothing is left to report it with.
      }
    }
    return false;
  }
}

}  // namespace win
