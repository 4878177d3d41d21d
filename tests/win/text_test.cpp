// The conversions at the Windows boundary: GBK (code page 936) and UTF-8
// to and from UTF-16, through the system's own code page tables. Narrow
// literals here are GBK bytes (the compiler writes them so).
#include "win/text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>

namespace {

std::string Utf8(std::u8string_view text) { return {text.begin(), text.end()}; }

std::string Hex(std::string_view bytes) {
  std::string out;
  char digits[4];
  for (unsigned char c : bytes) {
    std::snprintf(digits, sizeof digits, "%02X ", c);
    out += digits;
  }
  return out;
}

struct Text {
  const char* name;
  std::string gbk;
  std::wstring wide;
  std::string utf8;
};

TEST(Text, RoundTrips) {
  const Text cases[] = {
      {"empty", "", L"", ""},
      {"ASCII", "TAVRO-X V18.5", L"TAVRO-X V18.5", "TAVRO-X V18.5"},
      {"Chinese", "青岚星安装向导", L"青岚星安装向导", Utf8(u8"青岚星安装向导")},
      // 乗 is 81 5C and 嘰 87 5C in GBK: their trail byte is a backslash's,
      // and must not split the character or a path at it.
      {"trail byte 0x5C", "C:\\乗\\嘰\\", L"C:\\乗\\嘰\\", Utf8(u8"C:\\乗\\嘰\\")},
      {"line breaks", "版权所有\r\n保留", L"版权所有\r\n保留", Utf8(u8"版权所有\r\n保留")},
      {"euro sign at 0x80", "\x80", L"€", Utf8(u8"€")},
      {"inner NUL", std::string("a\0中", 4), std::wstring(L"a\0中", 3), std::string("a\0\xE4\xB8\xAD", 5)},
  };
  for (const Text& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(win::WideFromGbk(c.gbk), c.wide);
    bool lossless = false;
    EXPECT_EQ(win::GbkFromWide(c.wide, &lossless), c.gbk) << Hex(win::GbkFromWide(c.wide));
    EXPECT_TRUE(lossless);
    EXPECT_EQ(win::Utf8FromWide(c.wide), c.utf8);
    EXPECT_EQ(win::WideFromUtf8(c.utf8), c.wide);
    EXPECT_EQ(win::Utf8FromGbk(c.gbk), c.utf8);
  }
  EXPECT_EQ(Hex(std::string("乗\\")), "81 5C 5C ");  // the fixture is what it claims
}

TEST(Text, LongTextsKeepEveryCharacter) {
  std::string gbk;
  std::wstring wide;
  for (int i = 0; i < 100000; ++i) {
    gbk += "安装A";  // 2 + 2 + 1 bytes
    wide += L"安装A";
  }
  EXPECT_EQ(win::WideFromGbk(gbk), wide);
  const std::string back = win::GbkFromWide(wide);
  EXPECT_EQ(back.size(), 500000u);
  EXPECT_EQ(back, gbk);
  EXPECT_EQ(win::WideFromUtf8(win::Utf8FromWide(wide)), wide);
}

// Bytes that are not a character become one replacement character; nothing
// past the text given is read, and what surrounds the fault is kept.
TEST(Text, InvalidSequences) {
  // A lead byte at the end of the view: the trail byte after it in memory
  // (0x40, which would make it 丂) is not part of the text.
  const char memory[] = "ab\x81\x40";
  EXPECT_EQ(win::WideFromGbk(std::string_view(memory, 3)), L"ab?");
  EXPECT_EQ(win::WideFromUtf8("a\xC3"), L"a\xFFFD");
  EXPECT_EQ(win::WideFromUtf8("\xFF" "b"), L"\xFFFD" L"b");

  // UTF-16 that GBK cannot hold: '?' in its place, and the loss is told.
  const struct {
    const char* name;
    std::wstring wide;
    std::string start, end;
  } lossy[] = {
      {"Hangul", L"x한y", "x?", "y"},
      {"outside the basic plane", L"x\U0001F600y", "x?", "?y"},
      {"lone surrogate", std::wstring(L"x") + wchar_t(0xD800) + L"y", "x?", "?y"},
  };
  for (const auto& c : lossy) {
    SCOPED_TRACE(c.name);
    bool lossless = true;
    const std::string gbk = win::GbkFromWide(c.wide, &lossless);
    EXPECT_FALSE(lossless);
    EXPECT_TRUE(gbk.starts_with(c.start) && gbk.ends_with(c.end)) << Hex(gbk);
    EXPECT_EQ(win::GbkFromWide(c.wide), gbk);  // the same without asking
  }
}

}  // namespace
