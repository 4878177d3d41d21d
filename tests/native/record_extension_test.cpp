// The record's extension: its blocks read back as written, and every way
// its bytes can be damaged refused with a message, never read past.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/byte_stream.h"
#include "base/error.h"
#include "package/record_extension.h"

namespace setup {
namespace {

// The two tags this test's reader knows; passing kKnown lets an unknown tag be tested without tags
// of the build.
constexpr ExtensionTag kAlpha = {'A', 'L', 'P', 'H'};
constexpr ExtensionTag kBeta = {'B', 'E', 'T', 'A'};
constexpr std::array<ExtensionTag, 2> kKnown = {kAlpha, kBeta};

std::vector<uint8_t> Bytes(std::string_view s) { return {s.begin(), s.end()}; }

// Values read back in the order written, including text of multibyte characters.
TEST(ByteStream, ReadsWhatWasWrittenAndFailsPastTheEnd) {
  ByteWriter out;
  out.U8(0xAB);
  out.U16(0x1234);
  out.I32(-2);
  out.U64(0x0102030405060708ULL);
  out.Text("文本");
  ByteReader in(out.bytes());
  EXPECT_EQ(in.U8(), 0xAB);
  EXPECT_EQ(in.U16(), 0x1234);
  EXPECT_EQ(in.I32(), -2);
  EXPECT_EQ(in.U64(), 0x0102030405060708ULL);
  EXPECT_EQ(in.Text(), "文本");
  EXPECT_TRUE(in.done());
  EXPECT_FALSE(in.failed());
  // Past the end: zero, and the failure sticks even for reads that would fit.
  EXPECT_EQ(in.U32(), 0u);
  EXPECT_TRUE(in.failed());
  // The first four bytes give a text length far beyond the one byte left.
  const std::vector<uint8_t> lyingBytes = {0xFF, 0xFF, 0xFF, 0xFF, 'a'};
  ByteReader lying(lyingBytes);
  EXPECT_EQ(lying.Text(), "");  // a length beyond the bytes left
  EXPECT_TRUE(lying.failed());
}

TEST(RecordExtension, BlocksReadBackAsWritten) {
  // An extension with no blocks writes no bytes, and no bytes read as an empty extension.
  EXPECT_TRUE(WriteExtension(RecordExtension{}).empty());
  EXPECT_TRUE(ReadExtension({}, kKnown).empty());

  RecordExtension extension;
  extension.Set(kBeta, Bytes("second"));
  extension.Set(kAlpha, {});
  // Setting a tag again replaces its data, so three Sets leave two blocks.
  extension.Set(kBeta, Bytes("replaced"));
  const RecordExtension back = ReadExtension(WriteExtension(extension), kKnown);
  ASSERT_EQ(back.blocks().size(), 2u);
  EXPECT_EQ(back.blocks(), extension.blocks());
  ASSERT_NE(back.Find(kBeta), nullptr);
  EXPECT_EQ(*back.Find(kBeta), Bytes("replaced"));
  EXPECT_EQ(back.Find({'N', 'O', 'N', 'E'}), nullptr);
}

TEST(RecordExtension, DamagedBytesAreRefused) {
  RecordExtension two;
  two.Set(kAlpha, Bytes("abc"));
  two.Set(kBeta, Bytes("de"));
  // Layout used below: an 8-byte name, then each block as a 4-byte tag, a 4-byte length and its
  // data; the second tag starts at 8 + 4 + 4 + 3 after "abc".
  const std::vector<uint8_t> good = WriteExtension(two);
  const auto cut = [&](size_t n) { return std::vector<uint8_t>(good.begin(), good.begin() + n); };
  std::vector<uint8_t> badMagic = good;
  badMagic[7] = 2;  // another version
  std::vector<uint8_t> twice = good;
  std::copy(kAlpha.begin(), kAlpha.end(), twice.begin() + 8 + 4 + 4 + 3);  // the second tag made the first's
  std::vector<uint8_t> lyingLength = good;
  // Byte 12 lies inside the first block's length, making it reach past the end.
  lyingLength[12] = 0xFF;
  std::vector<uint8_t> unknown = good;
  // Changes the first tag's first byte, so it reads as ZLPH.
  unknown[8] = 'Z';
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* message;
  };
  // cut(8 + 6) keeps the name, the first tag and half its length.
  const Case cases[] = {
      {"shorter than its name", cut(5), "not an extension"},
      {"another version", badMagic, "not an extension"},
      {"a block cut in its header", cut(8 + 6), "runs past the end"},
      {"a block cut in its data", cut(good.size() - 1), "runs past the end"},
      {"a length beyond the end", lyingLength, "runs past the end"},
      {"a tag twice", twice, "twice"},
      {"a tag not known", unknown, "does not know (ZLPH)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      ReadExtension(c.bytes, kKnown);
      ADD_FAILURE() << "accepted";
    } catch (const Error& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
  // What this build knows by default: no tag yet, so any block is unknown.
  EXPECT_THROW(ReadExtension(good), Error);
}

// Bytes that do not start with the extension's name read as no extension rather than as an error.
TEST(RecordExtension, BytesWithoutItsNameAreCutAsBefore) {
  const std::vector<uint8_t> cases[] = {std::vector<uint8_t>(4096, 0), Bytes("SWEX"), Bytes("swext\0\0\1"),
                                        Bytes("junk after the record")};
  for (const auto& bytes : cases) EXPECT_TRUE(ReadExtension(bytes, kKnown).empty());
}

// Printable bytes show as they are; others show as \x and two upper-case hex digits.
TEST(RecordExtension, TagNamesShowOddBytes) {
  EXPECT_EQ(TagName({'F', 'I', 'L', 'E'}), "FILE");
  EXPECT_EQ(TagName({'A', '\0', '\x7F', '\xFE'}), "A\\x00\\x7F\\xFE");
}

}  // namespace
}  // namespace setup
