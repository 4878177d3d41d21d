// The version information mksetup writes for a branded installer: the
// numbers of a version text, and the block read back.
#include "tools/mksetup/version_resource.h"

#include <gtest/gtest.h>

#include "base/error.h"
#include "tests/support/native_files.h"

namespace setup {
namespace {

// Each case traces the accepted form. An optional leading V or v and surrounding spaces are
// allowed, followed by one to four dot-separated numbers, each at most 65535, with missing numbers
// filled with zero. Trailing words, a fifth number, an empty field, a lone V, an empty text, a
// non-digit and the seven-digit "0000001" all give nullopt.
TEST(VersionNumbers, ParseUpToFourNumbersAfterAnOptionalV) {
  const struct {
    const char* text;
    std::optional<VersionNumbers> expected;
  } cases[] = {
      {"V18.5", VersionNumbers{18, 5, 0, 0}},
      {"v2", VersionNumbers{2, 0, 0, 0}},
      {" 1.2.3.4 ", VersionNumbers{1, 2, 3, 4}},
      {"65535.0", VersionNumbers{65535, 0, 0, 0}},
      {"V18.5 beta", std::nullopt},
      {"1.2.3.4.5", std::nullopt},
      {"65536", std::nullopt},
      {"18.", std::nullopt},
      {".5", std::nullopt},
      {"V", std::nullopt},
      {"", std::nullopt},
      {"1.x", std::nullopt},
      {"0000001", std::nullopt},
  };
  // Streaming c.text names the failing case in the test output.
  for (const auto& c : cases) EXPECT_EQ(ParseVersionNumbers(c.text), c.expected) << c.text;
  // DottedVersion always writes all four numbers, trailing zeros included.
  EXPECT_EQ(DottedVersion({18, 5, 0, 0}), "18.5.0.0");
}

TEST(VersionResource, ReadsBackWhatIsWritten) {
  VersionInfo info;
  info.fileVersion = {18, 5, 0, 0};
  info.productVersion = {18, 5, 1, 2};
  info.strings = {{u"CompanyName", u"绿岭软件"},
                  {u"FileDescription", u"绿岭加密 安装程序"},
                  {u"ProductVersion", u"V18.5"},
                  {u"Empty", u""},
                  {u"Odd", u"abc"}};  // lengths that leave each block unaligned
  const std::vector<uint8_t> block = WriteVersionResource(info);
  // Every part of the written block ends on an even size, so the whole block is even.
  EXPECT_EQ(block.size() % 2, 0u);
  // The first two bytes, little-endian, hold the block's total length, so a reader can check it
  // against the bytes it has.
  EXPECT_EQ(block[0] | block[1] << 8, static_cast<int>(block.size()));
  // Equality covers both version quartets and every string pair in order. The empty value and the
  // three-character value check that the padding after them is written and skipped again.
  EXPECT_EQ(ReadVersionResource(block), info);
}

TEST(VersionResource, RefusesABlockThatDoesNotHoldTogether) {
  VersionInfo info;
  info.strings = {{u"ProductName", u"X"}};
  const std::vector<uint8_t> block = WriteVersionResource(info);
  std::vector<uint8_t> longer = block, noSignature = block;
  // Declares four bytes more than the block holds.
  longer[0] = static_cast<uint8_t>(block.size() + 4);
  longer[1] = static_cast<uint8_t>((block.size() + 4) >> 8);
  noSignature[40] ^= 0xFF;  // in the fixed part, after the key "VS_VERSION_INFO"
  // Five bytes are too few to hold even the fixed part, so the reader must stop before reading
  // past the end.
  const std::vector<uint8_t> cut(block.begin(), block.begin() + 5);
  // Each damaged block must throw setup::Error rather than return a VersionInfo.
  for (const auto& bytes : {longer, noSignature, cut}) EXPECT_THROW(ReadVersionResource(bytes), Error);
}

// The emoji lies outside the Basic Multilingual Plane, so it checks conversion through a UTF-16
// surrogate pair in both directions.
TEST(Utf16, ConvertsBothWays) {
  const std::string utf8 = testing_support::Utf8(u8"A绿😀");
  const std::u16string utf16 = Utf16FromUtf8(utf8);
  EXPECT_EQ(utf16, u"A绿😀");
  EXPECT_EQ(Utf8FromUtf16(utf16), utf8);
  // A lone high surrogate becomes U+FFFD, whose UTF-8 is EF BF BD, and the character after it is
  // kept.
  EXPECT_EQ(Utf8FromUtf16(u"\xD800x"), "\xEF\xBF\xBDx");
}

}  // namespace
}  // namespace setup
