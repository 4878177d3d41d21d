/*
 * Turns system error codes into text. SystemMessage asks the system for its message,
 * ThrowSystemError prefixes it with what failed and throws it as UTF-8, and ErrorText converts any
 * exception's text to UTF-16 by the encoding it carries.
 */
#include "win/system_error.h"

#include "win/handles.h"
#include "win/text.h"

namespace win {

std::wstring SystemMessage(DWORD code) {
  wchar_t* buffer = nullptr;
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  // Freed also when building the text below throws.
  const UniqueLocalMemory owner(buffer);
  // An unknown code becomes "system error " plus the number; the trailing CR, LF and spaces in the
  // system's text are stripped.
  std::wstring text = n ? std::wstring(buffer, n) : L"system error " + WideNumber(code);
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) text.pop_back();
  return text;
}

void ThrowSystemError(setup::TextEncoding encoding, std::string_view what, DWORD code) {
  // Told in UTF-8, which holds the reason and a path from UTF-16 whole.
  const std::string utf8 = encoding == setup::TextEncoding::kGbk ? Utf8FromGbk(what) : std::string(what);
  throw setup::Error(setup::TextEncoding::kUtf8, utf8 + ": " + Utf8FromWide(SystemMessage(code)));
}

std::wstring ErrorText(const std::exception& e) {
  const auto* error = dynamic_cast<const setup::Error*>(&e);
  if (error && error->encoding() == setup::TextEncoding::kGbk) return WideFromGbk(error->what());
  // Exceptions other than setup::Error are read as UTF-8.
  return WideFromUtf8(e.what());
}

}  // namespace win
