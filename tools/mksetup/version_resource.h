#pragma once
// The version information of an executable (the RT_VERSION resource, a
// VS_VERSIONINFO block): what Windows' file properties and the elevation
// prompt read. Written by mksetup for a branded installer; read back by
// --inspect and the tests.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace setup {

using VersionNumbers = std::array<uint16_t, 4>;

struct VersionInfo {
  VersionNumbers fileVersion{};
  VersionNumbers productVersion{};
  // The string table's language and code page (1200: UTF-16), also its
  // one translation.
  uint16_t language = 0x0804;  // Chinese (Simplified, PRC)
  uint16_t codePage = 1200;
  // Name and value, in the table's order.
  std::vector<std::pair<std::u16string, std::u16string>> strings;

  bool operator==(const VersionInfo&) const = default;
  // The value of `name`, or null.
  const std::u16string* Find(std::u16string_view name) const;
};

// The bytes of the VS_VERSIONINFO block: the fixed part (an application
// for Windows NT, no flags), one string table, one translation.
std::vector<uint8_t> WriteVersionResource(const VersionInfo& info);

// Reads a VS_VERSIONINFO block: the fixed part's versions and the first
// string table (its language and code page from its key). Throws
// setup::Error for a block that does not hold together.
VersionInfo ReadVersionResource(std::span<const uint8_t> block);

// The numbers of a version text such as "V18.5" or "2.0.1.7": an optional
// "V" or "v", then one to four numbers of 0 to 65535 separated by dots,
// the missing ones 0 ({18, 5, 0, 0}); blanks around it are ignored.
// Nothing for any other text ("V18.5 beta", "18.x", "").
std::optional<VersionNumbers> ParseVersionNumbers(std::string_view text);

// "18.5.0.0".
std::string DottedVersion(const VersionNumbers& numbers);

// The texts of the version information are UTF-16: conversions from and
// to UTF-8 (well-formed input; a surrogate without its pair becomes
// U+FFFD).
std::u16string Utf16FromUtf8(std::string_view utf8);
std::string Utf8FromUtf16(std::u16string_view utf16);

}  // namespace setup
