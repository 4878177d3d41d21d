#pragma once
// Small rules on byte texts, shared by every room: what counts as blank,
// letter case in comparisons, and how a name is quoted in a message.
#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace setup {

// A blank byte: a space or a control character (0x00 to 0x20). Bytes of
// 0x80 and above are text: they begin or end GBK's double-byte characters.
constexpr bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 0x20; }

// Whether `text` holds blank bytes only; an empty text is blank.
inline bool IsBlank(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return IsBlank(c); });
}

// `text` with its Latin capitals lowered, byte by byte, for comparisons
// that ignore their case (paths, key names), as the system compares them.
inline std::string AsciiLower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return lower;
}

// `bytes` as lowercase hexadecimal digits, two per byte (a digest's text).
inline std::string HexText(std::span<const uint8_t> bytes) {
  constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (const uint8_t b : bytes) {
    text += kDigits[b >> 4];
    text += kDigits[b & 0x0F];
  }
  return text;
}

// `name` in double quotes, as a message names a file, key or value.
inline std::string Quoted(std::string_view name) { return "\"" + std::string(name) + "\""; }

}  // namespace setup
