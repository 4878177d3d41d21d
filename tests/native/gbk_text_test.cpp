// mksetup's text conversion between the description (UTF-8) and the record
// (GBK). The expected GBK bytes are narrow literals, which the compiler
// writes in GBK.
#include "tools/mksetup/gbk_text.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cerrno>
#include <optional>

#include "base/error.h"
#include "tests/support/native_files.h"

namespace setup {
namespace {

using testing_support::Utf8;

struct Conversion {
  std::string utf8;
  std::string gbk;
};

TEST(GbkText, ConvertsBothWays) {
  const std::vector<Conversion> cases = {
      {Utf8(u8"TAVRO-X V18.5"), "TAVRO-X V18.5"},
      {Utf8(u8"共享软件,系统工具"), "共享软件,系统工具"},
      {Utf8(u8"版权所有，保留所有权利。\r\n"), "版权所有，保留所有权利。\r\n"},
      {Utf8(u8"€"), "\x80"},  // code page 936 has the euro sign at 0x80
      {Utf8(u8"·"), "\xA1\xA4"},
      {"", ""},
  };
  for (const Conversion& c : cases) {
    EXPECT_EQ(GbkFromUtf8(c.utf8), c.gbk) << c.utf8;
    bool lossless = true;
    EXPECT_EQ(Utf8FromGbk(c.gbk, &lossless), c.utf8);
    EXPECT_TRUE(lossless) << c.utf8;
  }
}

struct Refusal {
  std::string utf8;
  std::string message;
};

TEST(GbkText, NamesWhatGbkCannotHold) {
  const std::vector<Refusal> cases = {
      {Utf8(u8"TAVRO 😀"), Utf8(u8"holds the character \"😀\" (U+1F600), which GBK cannot hold")},
      {Utf8(u8"한국어"), Utf8(u8"holds the character \"한\" (U+D55C), which GBK cannot hold")},
      {"abc\xC3", "is not valid UTF-8"},
      {"\xFF", "is not valid UTF-8"},
  };
  for (const Refusal& c : cases) {
    try {
      GbkFromUtf8(c.utf8);
      ADD_FAILURE() << c.utf8 << ": no error";
    } catch (const Error& e) {
      EXPECT_EQ(e.what(), c.message);
    }
  }
}

TEST(GbkText, BytesThatAreNotGbkBecomeReplacementCharacters) {
  bool lossless = true;
  EXPECT_EQ(Utf8FromGbk("a\xFF" "b\x81", &lossless), Utf8(u8"a\uFFFDb\uFFFD"));
  EXPECT_FALSE(lossless);
}

// glibc's iconv, which mksetup's table was made from and which this
// machine's tools use: the conversion every host must agree with.
class Iconv {
 public:
  Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;
  ~Iconv() { iconv_close(cd_); }
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // The whole of `in`, or nothing; *stoppedAt tells where it stopped.
  std::optional<std::string> Convert(std::string_view in, size_t* stoppedAt = nullptr) {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char* from = const_cast<char*>(in.data());
    size_t fromLeft = in.size();
    std::string out;
    while (fromLeft > 0) {
      char buffer[256];
      char* to = buffer;
      size_t toLeft = sizeof buffer;
      const size_t result = iconv(cd_, &from, &fromLeft, &to, &toLeft);
      out.append(buffer, static_cast<size_t>(to - buffer));
      if (result == static_cast<size_t>(-1) && errno != E2BIG) {
        if (stoppedAt) *stoppedAt = static_cast<size_t>(from - in.data());
        return std::nullopt;
      }
    }
    return out;
  }

 private:
  iconv_t cd_;
};

std::string Utf8Of(char32_t cp) {
  std::string s;
  if (cp < 0x80) {
    s += static_cast<char>(cp);
  } else if (cp < 0x800) {
    s += {static_cast<char>(0xC0 | cp >> 6), static_cast<char>(0x80 | (cp & 0x3F))};
  } else if (cp < 0x10000) {
    s += {static_cast<char>(0xE0 | cp >> 12), static_cast<char>(0x80 | (cp >> 6 & 0x3F)), static_cast<char>(0x80 | (cp & 0x3F))};
  } else {
    s += {static_cast<char>(0xF0 | cp >> 18), static_cast<char>(0x80 | (cp >> 12 & 0x3F)),
          static_cast<char>(0x80 | (cp >> 6 & 0x3F)), static_cast<char>(0x80 | (cp & 0x3F))};
  }
  return s;
}

// iconv's GBK for one character, taking only what converts back to it.
std::optional<std::string> IconvGbk(Iconv& toGbk, Iconv& back, const std::string& character) {
  const auto gbk = toGbk.Convert(character);
  if (!gbk || back.Convert(*gbk) != character) return std::nullopt;
  return gbk;
}

// Every character of the Basic Multilingual Plane, and a spread of the
// planes above, to GBK: the same bytes as iconv's CP936, or refused where
// iconv cannot convert it.
TEST(GbkText, EveryCharacterConvertsAsIconvConvertsIt) {
  Iconv toGbk("CP936", "UTF-8"), back("UTF-8", "CP936");
  ASSERT_TRUE(toGbk.ok() && back.ok());
  int differences = 0, held = 0;
  for (char32_t cp = 0; cp <= 0x10FFFF; cp += cp < 0x10000 ? 1 : 0xFF) {
    if (cp >= 0xD800 && cp < 0xE000) continue;
    const std::string character = Utf8Of(cp);
    const auto expected = IconvGbk(toGbk, back, character);
    std::optional<std::string> ours;
    try {
      ours = GbkFromUtf8(character);
    } catch (const Error& e) {
      EXPECT_NE(std::string(e.what()).find("which GBK cannot hold"), std::string::npos) << e.what();
    }
    held += expected.has_value();
    if (ours != expected && ++differences <= 10) ADD_FAILURE() << "U+" << std::hex << static_cast<uint32_t>(cp);
  }
  EXPECT_EQ(0, differences);
  EXPECT_EQ(0x80 + 1 + 21791, held);  // ASCII, the euro sign and GBK's double-byte characters
}

// Every byte and every pair of bytes back to UTF-8 as iconv reads them, a
// byte iconv stops at becoming U+FFFD.
TEST(GbkText, EveryPairOfBytesReadsAsIconvReadsIt) {
  Iconv toUtf8("UTF-8", "CP936");
  ASSERT_TRUE(toUtf8.ok());
  const auto reference = [&](std::string_view gbk) {
    std::string utf8;
    while (!gbk.empty()) {
      size_t stoppedAt = 0;
      if (const auto all = toUtf8.Convert(gbk, &stoppedAt)) return utf8 + *all;
      utf8 += *toUtf8.Convert(gbk.substr(0, stoppedAt)) + "\xEF\xBF\xBD";
      gbk.remove_prefix(stoppedAt + 1);
    }
    return utf8;
  };
  int differences = 0;
  for (int first = 0; first < 256; ++first) {
    for (int second = -1; second < 256; ++second) {
      std::string gbk(1, static_cast<char>(first));
      if (second >= 0) gbk += static_cast<char>(second);
      if (Utf8FromGbk(gbk) != reference(gbk) && ++differences <= 10) ADD_FAILURE() << std::hex << first << " " << second;
    }
  }
  EXPECT_EQ(0, differences);
}

// Byte sequences that are not UTF-8 are refused as iconv refuses them.
TEST(GbkText, TextThatIsNotUtf8IsRefusedAsIconvRefusesIt) {
  Iconv toUtf32("UTF-32LE", "UTF-8");
  ASSERT_TRUE(toUtf32.ok());
  const std::vector<std::string> cases = {
      "\x80", "\xBF", "\xC0\x80", "\xC1\xBF", "\xE0\x80\x80", "\xE0\x9F\xBF",  // stray and overlong
      "\xED\xA0\x80", "\xED\xBF\xBF",                                             // surrogates
      "\xF0\x8F\xBF\xBF", "\xF4\x90\x80\x80", "\xF5\x80\x80\x80", "\xF8\x88\x80\x80",
      "\xE4\xB8", "\xE4\xB8" "a", "\xE4" "ab", "\xFE", "\xFF",                     // cut short, no lead byte
      "\xC3\xA9", "\xEF\xBF\xBD", "\xF0\x9F\x98\x80",                          // sound, for contrast
  };
  for (const std::string& text : cases) {
    const bool utf8 = toUtf32.Convert(text).has_value();
    try {
      GbkFromUtf8(text);
    } catch (const Error& e) {
      EXPECT_EQ(utf8, std::string(e.what()) != "is not valid UTF-8") << testing::PrintToString(text) << ": " << e.what();
    }
  }
}

}  // namespace
}  // namespace setup
