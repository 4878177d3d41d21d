#pragma once
// Errors at the Windows boundary: the system's own calls turned into
// setup::Error with the system's reason appended, and the text the user
// reads for an error.
#include <windows.h>

#include <cstddef>
#include <exception>
#include <string>
#include <string_view>

#include "base/error.h"

namespace win {

// The system's text for an error code, without the trailing line break.
std::wstring SystemMessage(DWORD code);

// Throws setup::Error("<what>: <system's reason>"), its text in UTF-8.
// `what` is read as setup::Error reads its text: a literal as GBK, a text
// built at run time as UTF-8 unless it is not well-formed UTF-8; or in the
// encoding given.
[[noreturn]] void ThrowSystemError(setup::TextEncoding encoding, std::string_view what,
                                   DWORD code = GetLastError());
[[noreturn]] inline void ThrowSystemError(std::string_view what, DWORD code = GetLastError()) {
  ThrowSystemError(setup::EncodingOfBuiltText(what), what, code);
}
template <std::size_t N>
[[noreturn]] void ThrowSystemError(const char (&gbkLiteral)[N], DWORD code = GetLastError()) {
  ThrowSystemError(setup::TextEncoding::kGbk, gbkLiteral, code);
}

// The text the user reads for `e`: a setup::Error's text read in its
// encoding; the what() of any other exception read as UTF-8.
std::wstring ErrorText(const std::exception& e);

}  // namespace win
