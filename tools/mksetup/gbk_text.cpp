#include "tools/mksetup/gbk_text.h"

#include <array>
#include <cstdio>
#include <memory>
#include <optional>

#include "base/error.h"
#include "base/strings.h"
#include "package/name_rules.h"

namespace setup {
namespace {

// Code page 936 as glibc's iconv has it (GBK plus the euro sign at 0x80),
// one row of 190 trail bytes per lead byte, kNoCharacter where a pair is
// none. Our own table, so that every host writes the same bytes.
constexpr char16_t kNoCharacter = 0xFFFF;
constexpr int kTrailsPerLead = 190;
constexpr char16_t kGbkRows[][kTrailsPerLead + 1] = {
#include "tools/mksetup/gbk_table.inc"
};
static_assert(std::size(kGbkRows) == 0xFE - 0x81 + 1);
constexpr uint8_t kEuroByte = 0x80;
constexpr char16_t kEuro = 0x20AC;

// The character of a two-byte code, or nothing.
std::optional<char16_t> DecodePair(uint8_t lead, uint8_t trail) {
  if (!IsGbkLeadByte(static_cast<char>(lead)) || trail < 0x40 || trail == 0x7F || trail == 0xFF) return std::nullopt;
  const char16_t c = kGbkRows[lead - 0x81][trail - 0x40 - (trail > 0x7F ? 1 : 0)];
  if (c == kNoCharacter) return std::nullopt;
  return c;
}

// The two-byte code of every character the table holds (0: none), made once.
const std::array<uint16_t, 0x10000>& EncodeTable() {
  static const auto table = [] {
    auto codes = std::make_unique<std::array<uint16_t, 0x10000>>();
    codes->fill(0);
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
      for (int trail = 0x40; trail <= 0xFE; ++trail) {
        if (const auto c = DecodePair(static_cast<uint8_t>(lead), static_cast<uint8_t>(trail))) {
          (*codes)[*c] = static_cast<uint16_t>(lead << 8 | trail);
        }
      }
    }
    return codes;
  }();
  return *table;
}

// Length of the UTF-8 sequence that `lead` begins (1 for a stray byte).
size_t SequenceLength(unsigned char lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

// The code point of one whole UTF-8 sequence, or nothing when it is not
// one: overlong forms, surrogates and code points above U+10FFFF are not.
std::optional<char32_t> CodePointOf(std::string_view sequence) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(sequence[i]); };
  const size_t length = sequence.empty() ? 0 : SequenceLength(byte(0));
  if (length == 0 || length != sequence.size() || (length == 1 && byte(0) >= 0x80)) return std::nullopt;
  constexpr char32_t kLeadMask[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  char32_t cp = byte(0) & kLeadMask[length];
  for (size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return std::nullopt;
    cp = cp << 6 | (byte(i) & 0x3F);
  }
  if (cp < kSmallest[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)) return std::nullopt;
  return cp;
}

// The GBK bytes of a code point, or nothing when GBK cannot hold it.
std::optional<std::string> GbkOf(char32_t cp) {
  if (cp < 0x80) return std::string(1, static_cast<char>(cp));
  if (cp == kEuro) return std::string(1, static_cast<char>(kEuroByte));
  if (cp > 0xFFFF) return std::nullopt;
  const uint16_t code = EncodeTable()[cp];
  if (code == 0) return std::nullopt;
  return std::string{static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
}

std::string CodePointName(std::string_view character, char32_t cp) {
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(cp));
  return cp < 0x20 ? std::string(code) : Quoted(character) + " (" + code + ")";
}

}  // namespace

std::string GbkFromUtf8(std::string_view utf8) {
  // One character at a time, so that an error can name the character.
  std::string gbk;
  for (size_t at = 0; at < utf8.size();) {
    const std::string_view character = utf8.substr(at, SequenceLength(static_cast<unsigned char>(utf8[at])));
    const auto cp = CodePointOf(character);
    if (!cp) throw Error("is not valid UTF-8");
    const auto bytes = GbkOf(*cp);
    if (!bytes) throw Error("holds the character " + CodePointName(character, *cp) + ", which GBK cannot hold");
    gbk += *bytes;
    at += character.size();
  }
  return gbk;
}

std::string Utf8FromGbk(std::string_view gbk, bool* lossless) {
  std::string utf8;
  const auto append = [&](char32_t c) {
    if (c < 0x80) {
      utf8 += static_cast<char>(c);
    } else if (c < 0x800) {
      utf8 += static_cast<char>(0xC0 | c >> 6);
      utf8 += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      utf8 += static_cast<char>(0xE0 | c >> 12);
      utf8 += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      utf8 += static_cast<char>(0x80 | (c & 0x3F));
    }
  };
  for (size_t i = 0; i < gbk.size(); ++i) {
    const auto byte = static_cast<uint8_t>(gbk[i]);
    if (byte < 0x80) {
      append(byte);
    } else if (byte == kEuroByte) {
      append(kEuro);
    } else if (const auto c = i + 1 < gbk.size() ? DecodePair(byte, static_cast<uint8_t>(gbk[i + 1])) : std::nullopt) {
      append(*c);
      ++i;
    } else {
      // A byte that begins no character becomes U+FFFD, and the next byte
      // is read afresh.
      append(0xFFFD);
      if (lossless) *lossless = false;
    }
  }
  return utf8;
}

}  // namespace setup
