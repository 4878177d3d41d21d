// The encoding an error's text is read in. Narrow literals here are GBK
// bytes (the compiler writes them so); u8"..." literals are UTF-8.
#include <gtest/gtest.h>

#include <string>

#include "base/error.h"
#include "tests/support/native_files.h"

namespace setup {
namespace {

using testing_support::Utf8;

// A text built at run time is UTF-8 exactly when it is well-formed UTF-8.
TEST(ErrorEncoding, BuiltTextIsUtf8OnlyWhenWellFormed) {
  const struct {
    const char* name;
    std::string text;
    TextEncoding expected;
  } cases[] = {
      {"empty", "", TextEncoding::kUtf8},
      {"ASCII", "Cannot read file \"C:\\setup.exe\"", TextEncoding::kUtf8},
      {"UTF-8 Chinese", Utf8(u8"拒绝访问。"), TextEncoding::kUtf8},
      {"UTF-8, four bytes", Utf8(u8"a😀"), TextEncoding::kUtf8},
      {"UTF-8, the highest code point", "\xF4\x8F\xBF\xBF", TextEncoding::kUtf8},
      {"GBK Chinese", "无法创建文件夹 C:\\青岚", TextEncoding::kGbk},
      {"GBK, trail byte 0x5C", "\x81\x5C", TextEncoding::kGbk},
      {"sequence cut short", Utf8(u8"拒绝").substr(0, 5), TextEncoding::kGbk},
      {"overlong, two bytes", "\xC0\xAF", TextEncoding::kGbk},
      {"overlong, three bytes", "\xE0\x80\xAF", TextEncoding::kGbk},
      {"surrogate", "\xED\xA0\x80", TextEncoding::kGbk},
      {"above U+10FFFF", "\xF4\x90\x80\x80", TextEncoding::kGbk},
      {"continuation byte first", "\x80", TextEncoding::kGbk},
      {"lead byte without continuation", "\xE4" "ab", TextEncoding::kGbk},
      // Some short GBK texts are well-formed UTF-8 too: a built text that
      // holds GBK says so (see below).
      {"GBK that reads as UTF-8", std::string("专业"), TextEncoding::kUtf8},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EncodingOfBuiltText(c.text), c.expected) << c.name;
    EXPECT_EQ(Error(c.text).encoding(), c.expected) << c.name;
    EXPECT_EQ(Error(c.text).what(), c.text) << c.name;  // the bytes as given
  }
}

TEST(ErrorEncoding, LiteralsAreGbkAndAnEncodingGivenHolds) {
  EXPECT_EQ(Error("专业").encoding(), TextEncoding::kGbk);
  EXPECT_EQ(Error("专业").what(), std::string("专业"));
  EXPECT_EQ(Error(TextEncoding::kGbk, std::string("专业")).encoding(), TextEncoding::kGbk);
  EXPECT_EQ(Error(TextEncoding::kUtf8, "\xFF").encoding(), TextEncoding::kUtf8);
}

}  // namespace
}  // namespace setup
