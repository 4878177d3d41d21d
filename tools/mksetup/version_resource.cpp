/*
 * Builds and parses Windows version resources as a tree of Blocks, each a length, value length,
 * type, UTF-16 key, padding to 4, value and child blocks. WriteVersionResource turns a VersionInfo
 * into a root holding the fixed file info, one StringFileInfo table for a single language and code
 * page, and a VarFileInfo Translation; Write lays the tree out and patches each length afterwards.
 * ReadVersionResource parses a tree with ReadBlock and keeps only the two versions and the first
 * string table's language, code page and strings. Version-number parsing and UTF-8/UTF-16
 * conversion sit alongside.
 */
#include "tools/mksetup/version_resource.h"

#include <algorithm>
#include <cstdio>

#include "base/byte_stream.h"
#include "base/error.h"

namespace setup {
namespace {

constexpr uint32_t kFixedSignature = 0xFEEF04BD;
constexpr uint32_t kFixedStructVersion = 0x00010000;
constexpr uint32_t kFixedFlagsMask = 0x3F;
constexpr uint32_t kOsNtWindows32 = 0x00040004;
constexpr uint32_t kFileTypeApp = 1;
constexpr size_t kFixedSize = 52;  // VS_FIXEDFILEINFO

constexpr uint16_t kBinary = 0;
constexpr uint16_t kText = 1;

// One block of the resource: its key, its value and the blocks below it.
struct Block {
  std::u16string key;
  uint16_t type = kBinary;
  uint16_t valueLength = 0;  // bytes for binary values, characters (with the NUL) for texts
  std::vector<uint8_t> value;
  std::vector<Block> children;
};

// Pads with zeros to the next multiple of 4 counted from the start of `out`, which is the
// resource's start.
void Align(std::vector<uint8_t>& out) { out.resize((out.size() + 3) & ~size_t{3}, 0); }

void Put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

void PutText(std::vector<uint8_t>& out, std::u16string_view text) {
  for (const char16_t c : text) Put16(out, static_cast<uint16_t>(c));
  Put16(out, 0);
}

// The length goes in as 0 and is patched once the children are written, because it covers header,
// key, padding, value and every child; it must fit in 16 bits.
void Write(std::vector<uint8_t>& out, const Block& block) {
  Align(out);
  const size_t start = out.size();
  Put16(out, 0);  // the length, set below
  Put16(out, block.valueLength);
  Put16(out, block.type);
  PutText(out, block.key);
  Align(out);
  out.insert(out.end(), block.value.begin(), block.value.end());
  for (const Block& child : block.children) Write(out, child);
  const size_t length = out.size() - start;
  if (length > 0xFFFF) throw Error("The version information is too long");
  out[start] = static_cast<uint8_t>(length);
  out[start + 1] = static_cast<uint8_t>(length >> 8);
}

Block TextBlock(std::u16string key, std::u16string_view value) {
  // A text's value length counts UTF-16 characters with the terminator: "1.0" gives 4.
  Block b{std::move(key), kText, static_cast<uint16_t>(value.size() + 1), {}, {}};
  PutText(b.value, value);
  return b;
}

std::vector<uint8_t> FixedPart(const VersionInfo& info) {
  ByteWriter out;
  const auto high = [](const VersionNumbers& v) { return uint32_t{v[0]} << 16 | v[1]; };
  const auto low = [](const VersionNumbers& v) { return uint32_t{v[2]} << 16 | v[3]; };
  // Thirteen 32-bit fields make the 52 bytes: signature, structure version, the four version
  // halves, flags mask, flags 0, OS, file type, then subtype and two date words, all 0.
  for (const uint32_t field : {kFixedSignature, kFixedStructVersion, high(info.fileVersion), low(info.fileVersion),
                               high(info.productVersion), low(info.productVersion), kFixedFlagsMask, 0u,
                               kOsNtWindows32, kFileTypeApp, 0u, 0u, 0u}) {
    out.U32(field);
  }
  return out.Take();
}

// Four lower-case hex digits: 0x0409 gives u"0409"; language and code page together make the
// string table's 8-character key.
std::u16string Hex4(uint16_t v) {
  char digits[5];
  std::snprintf(digits, sizeof digits, "%04x", v);
  return std::u16string(digits, digits + 4);
}

// ---- reading ----------------------------------------------------------------

[[noreturn]] void Damaged() { throw Error("The version information is damaged"); }

// Reads the block at `at` of `bytes` (all offsets from the resource's start,
// where every block begins on a multiple of 4).
Block ReadBlock(std::span<const uint8_t> bytes, size_t at, int depth) {
  // Deeper nesting than four levels below the root is refused, which also bounds the recursion.
  if (depth > 4) Damaged();
  ByteReader header(bytes.subspan(std::min(at, bytes.size())));
  const uint16_t length = header.U16();
  Block block;
  block.valueLength = header.U16();
  block.type = header.U16();
  // The length must cover the three header fields and stay inside `bytes`; `own` then confines
  // key, value and children to this block.
  if (header.failed() || length < 6 || length > bytes.size() - at) Damaged();
  const std::span<const uint8_t> own = bytes.first(at + length);
  size_t pos = at + 6;
  for (;;) {
    // The key runs to its NUL; a key with no NUL inside the block is damage.
    if (pos + 2 > own.size()) Damaged();
    const char16_t c = static_cast<char16_t>(own[pos] | own[pos + 1] << 8);
    pos += 2;
    if (c == 0) break;
    block.key.push_back(c);
  }
  pos = (pos + 3) & ~size_t{3};
  // Writers differ in whether a text's length counts characters or bytes:
  // a value never reaches past its block.
  pos = std::min(pos, own.size());
  // A text block claiming 10 characters with only 12 bytes left in it reads 12 bytes, not 20.
  const size_t valueBytes =
      std::min(block.type == kText ? size_t{block.valueLength} * 2 : size_t{block.valueLength}, own.size() - pos);
  block.value.assign(own.begin() + static_cast<std::ptrdiff_t>(pos),
                     own.begin() + static_cast<std::ptrdiff_t>(pos + valueBytes));
  pos += valueBytes;
  // Children start on 4-byte boundaries until the block ends; ReadBlock rejects lengths under 6,
  // so each step advances.
  for (pos = (pos + 3) & ~size_t{3}; pos < own.size(); pos = (pos + 3) & ~size_t{3}) {
    block.children.push_back(ReadBlock(own, pos, depth + 1));
    pos += static_cast<size_t>(own[pos] | own[pos + 1] << 8);
  }
  return block;
}

std::u16string TextValue(const Block& block) {
  std::u16string text;
  // Stops at the first NUL or at the last whole code unit.
  for (size_t i = 0; i + 1 < block.value.size(); i += 2) {
    const char16_t c = static_cast<char16_t>(block.value[i] | block.value[i + 1] << 8);
    if (c == 0) break;
    text.push_back(c);
  }
  return text;
}

// Hex digits of either case are accepted; anything else marks the resource damaged.
uint16_t HexValue(std::u16string_view digits) {
  uint16_t v = 0;
  for (const char16_t c : digits) {
    const int d = c >= u'0' && c <= u'9' ? c - u'0' : c >= u'a' && c <= u'f' ? c - u'a' + 10 : c >= u'A' && c <= u'F' ? c - u'A' + 10 : -1;
    if (d < 0) Damaged();
    v = static_cast<uint16_t>(v << 4 | d);
  }
  return v;
}

}  // namespace

const std::u16string* VersionInfo::Find(std::u16string_view name) const {
  for (const auto& [key, value] : strings) {
    if (key == name) return &value;
  }
  return nullptr;
}

std::vector<uint8_t> WriteVersionResource(const VersionInfo& info) {
  // The table's key is language then code page in hex; as a container it has no value, so its
  // value length is 0.
  Block table{Hex4(info.language) + Hex4(info.codePage), kText, 0, {}, {}};
  for (const auto& [name, value] : info.strings) table.children.push_back(TextBlock(name, value));
  Block strings{u"StringFileInfo", kText, 0, {}, {std::move(table)}};

  // One language and code page pair, 4 bytes, in the same order as the table key.
  Block translation{u"Translation", kBinary, 4, {}, {}};
  for (const uint16_t v : {info.language, info.codePage}) Put16(translation.value, v);
  Block variables{u"VarFileInfo", kText, 0, {}, {std::move(translation)}};

  const std::vector<uint8_t> fixed = FixedPart(info);
  const Block root{u"VS_VERSION_INFO", kBinary, static_cast<uint16_t>(fixed.size()), fixed,
                   {std::move(strings), std::move(variables)}};
  std::vector<uint8_t> out;
  Write(out, root);
  return out;
}

VersionInfo ReadVersionResource(std::span<const uint8_t> block) {
  const Block root = ReadBlock(block, 0, 0);
  // The root's value must hold the whole 52-byte fixed part.
  if (root.key != u"VS_VERSION_INFO" || root.value.size() < kFixedSize) Damaged();
  ByteReader fixed(root.value);
  if (fixed.U32() != kFixedSignature) Damaged();
  // The structure version is skipped without a check.
  fixed.U32();
  VersionInfo info;
  for (VersionNumbers* v : {&info.fileVersion, &info.productVersion}) {
    const uint32_t high = fixed.U32(), low = fixed.U32();
    *v = {static_cast<uint16_t>(high >> 16), static_cast<uint16_t>(high), static_cast<uint16_t>(low >> 16),
          static_cast<uint16_t>(low)};
  }
  for (const Block& child : root.children) {
    // Only the first StringFileInfo that has a table is used, and only its first table;
    // VarFileInfo and other blocks are ignored.
    if (child.key != u"StringFileInfo" || child.children.empty()) continue;
    const Block& table = child.children.front();
    // The key must be exactly 8 hex digits: four for the language, four for the code page.
    if (table.key.size() != 8) Damaged();
    info.language = HexValue(std::u16string_view(table.key).substr(0, 4));
    info.codePage = HexValue(std::u16string_view(table.key).substr(4));
    for (const Block& s : table.children) info.strings.emplace_back(s.key, TextValue(s));
    break;
  }
  return info;
}

std::optional<VersionNumbers> ParseVersionNumbers(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (!text.empty() && (text.front() == 'V' || text.front() == 'v')) text.remove_prefix(1);
  VersionNumbers numbers{};
  size_t count = 0;
  size_t at = 0;
  for (;;) {
    size_t end = at;
    uint32_t value = 0;
    // At most six digits are taken, so the value cannot overflow before the 0xFFFF check; a
    // seventh digit then fails as not being a dot.
    while (end < text.size() && text[end] >= '0' && text[end] <= '9' && end - at < 6) {
      value = value * 10 + static_cast<uint32_t>(text[end] - '0');
      ++end;
    }
    if (end == at || value > 0xFFFF || count == numbers.size()) return std::nullopt;
    numbers[count++] = static_cast<uint16_t>(value);
    if (end == text.size()) return numbers;
    if (text[end] != '.') return std::nullopt;
    at = end + 1;
  }
}

// The sequence length comes from the lead byte and each following byte adds its low six bits; code
// points from 0x10000 become a surrogate pair, so U+1F600 gives D83D DE00.
std::u16string Utf16FromUtf8(std::string_view utf8) {
  std::u16string out;
  for (size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t c = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
    for (size_t k = 1; k < length && i + k < utf8.size(); ++k) c = c << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    i += length;
    if (c >= 0x10000) {
      c -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
  return out;
}

// A high surrogate followed by a low one joins into one code point; any other surrogate becomes
// U+FFFD, written as three bytes.
std::string Utf8FromUtf16(std::u16string_view utf16) {
  std::string out;
  for (size_t i = 0; i < utf16.size(); ++i) {
    char32_t c = utf16[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (utf16[++i] - 0xDC00);
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | c >> 6);
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | c >> 12);
      out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | c >> 18);
      out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
      out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::string DottedVersion(const VersionNumbers& n) {
  return std::to_string(n[0]) + "." + std::to_string(n[1]) + "." + std::to_string(n[2]) + "." + std::to_string(n[3]);
}

}  // namespace setup
