#pragma once
// The one error type of the system. Its text is what the user reads in the
// default error report, and the error knows the encoding of that text, so
// that the report shows the right characters whichever way it was made:
//  - from a narrow character array (a string literal): GBK, the encoding the
//    compiler writes every narrow literal in;
//  - from a text built at run time: UTF-8, which is what text converted from
//    UTF-16 (paths, the system's messages) is in; a text that is not
//    well-formed UTF-8 cannot be UTF-8 and is GBK, the only other encoding
//    here (a literal joined to a record's text, say). A few short GBK texts
//    happen to be well-formed UTF-8 ("专业"): a built text known to hold
//    GBK is better given its encoding outright;
//  - with the encoding given outright.
// Join only texts of one encoding (win/text.h converts).
// what() returns the text's bytes as they were given.
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace setup {

enum class TextEncoding { kGbk, kUtf8 };

// Whether `text` is well-formed UTF-8: no sequence cut short, no overlong
// form, no surrogate, nothing above U+10FFFF.
constexpr bool IsUtf8(std::string_view text) {
  size_t i = 0;
  while (i < text.length()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    // The length of the sequence, and the range its second byte must lie in
    // (narrower than 0x80..0xBF where that excludes overlong forms,
    // surrogates and code points above U+10FFFF).
    size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    if (length > text.length() - i) return false;
    const auto second = static_cast<unsigned char>(text[i + 1]);
    if (second < low || second > high) return false;
    for (size_t k = 2; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if (next < 0x80 || next > 0xBF) return false;
    }
    i += length;
  }
  return true;
}

// The encoding of a text built at run time, as described above.
constexpr TextEncoding EncodingOfBuiltText(std::string_view text) {
  return IsUtf8(text) ? TextEncoding::kUtf8 : TextEncoding::kGbk;
}

class Error : public std::runtime_error {
 public:
  // A narrow literal: GBK.
  template <std::size_t N>
  explicit Error(const char (&gbkLiteral)[N]) : std::runtime_error(gbkLiteral), encoding_(TextEncoding::kGbk) {}
  // A text built at run time: UTF-8 when it is well-formed UTF-8, else GBK.
  explicit Error(const std::string& text) : std::runtime_error(text), encoding_(EncodingOfBuiltText(text)) {}
  Error(TextEncoding encoding, const std::string& text) : std::runtime_error(text), encoding_(encoding) {}

  TextEncoding encoding() const noexcept { return encoding_; }

 private:
  TextEncoding encoding_;
};

}  // namespace setup
