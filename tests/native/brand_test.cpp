// The vendor's brand in the record's extension: written and read back,
// absent for a product that brands nothing (its record keeps its bytes),
// refused whole when damaged; the start-up questions' placeholders.
#include "package/brand.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/byte_stream.h"
#include "base/error.h"
#include "package/framing.h"
#include "package/product_record.h"
#include "package/record_extension.h"
#include "tests/support/native_files.h"

namespace setup {
namespace {

using testing_support::SourceFileBytes;

// Only the vendor and product names are set. Every record below frames this config, so reading the
// product name back shows the fixed record survives beside the brand.
SetupConfig Sample() {
  SetupConfig c;
  c.SetText(field::kVendorName, "绿岭软件");
  c.SetText(field::kProductName, "绿岭加密");
  return c;
}

// A brand with every text and every picture set.
Brand Full() {
  Brand b;
  b.Set(BrandText::kSetupTitle, "绿岭加密安装程序");
  b.Set(BrandText::kPresenterLine, "绿岭软件出品");
  b.Set(BrandText::kRightsNotice, "版权所有 2024 绿岭软件");
  b.Set(BrandText::kSiteLabel, "lvling.example");
  b.Set(BrandText::kSiteUrl, "https://lvling.example/");
  // The licence address is set but empty, which the damaged-brand test shows is allowed (no
  // licence link), so the full brand still reads back equal.
  b.Set(BrandText::kLicenseUrl, "");
  b.Set(BrandText::kTutorialText, "查看入门指南");
  b.Set(BrandText::kTutorialUrl, "https://lvling.example/guide?p=1");
  b.Set(BrandText::kMessageCaption, "绿岭加密");
  b.Set(BrandText::kReinstallQuestion, "{ProductName} {OldVersion} 已安装，换成 {NewVersion} 吗？");
  b.Set(BrandText::kChecksumQuestion, "安装包已损坏，继续吗？");
  b.Set(BrandText::kRunAfterInstall, "\\bin\\app.exe");
  b.Set(BrandText::kRunAfterInstallText, "现在运行");
  b.Set(BrandText::kLicenseText, "第一条\r\n第二条");
  // One picture of each kind is loaded from the source tree: a JPEG, a BMP and an icon. The
  // damaged-brand cases show that a PNG is refused.
  b.SetPicture(BrandPicture::kLicense, SourceFileBytes("assets/licence.jpg"));
  b.SetPicture(BrandPicture::kFinished, SourceFileBytes("assets/finished.bmp"));
  b.SetPicture(BrandPicture::kIcon, SourceFileBytes("assets/setup.ico"));
  return b;
}

TEST(Brand, ReadsBackWhatIsWrittenThroughTheRecord) {
  const Brand full = Full();
  // A round trip through the framer and the record reader; the brand's equality compares every
  // text and picture at once.
  const ProductRecord back = ReadProductRecord(FrameProductRecord(Sample(), full));
  EXPECT_TRUE(back.brand == full);
  EXPECT_EQ(back.record.config.ProductName(), "绿岭加密");

  // Set to nothing but the licence address: the other texts are the defaults.
  Brand one;
  one.Set(BrandText::kLicenseUrl, "http://lvling.example/eula.html");
  const Brand oneBack = ReadProductRecord(FrameProductRecord(Sample(), one)).brand;
  EXPECT_TRUE(oneBack == one);
  // An unset text still gives its default through Text, here " TAVRO", while Find reports it as
  // unset with nullptr.
  EXPECT_EQ(oneBack.Text(BrandText::kMessageCaption), " TAVRO");
  EXPECT_EQ(oneBack.Find(BrandText::kSetupTitle), nullptr);
  EXPECT_TRUE(oneBack.Picture(BrandPicture::kIcon).empty());
}

TEST(Brand, ADefaultBrandLeavesTheRecordAsItWas) {
  // No extension at all: the record's bytes are those of the fixed record.
  EXPECT_EQ(FrameProductRecord(Sample(), Brand{}), FrameRecord(Sample()));
  const ProductRecord back = ReadProductRecord(FrameRecord(Sample()));
  EXPECT_TRUE(back.brand.empty());
  EXPECT_EQ(back.record.inflatedSize, kConfigSize);
}

TEST(Brand, TheSameBrandGivesTheSameBytesInWhateverOrderItWasSet) {
  Brand a, b;
  a.Set(BrandText::kSiteLabel, "x");
  a.Set(BrandText::kSetupTitle, "y");
  b.Set(BrandText::kSetupTitle, "y");
  b.Set(BrandText::kSiteLabel, "x");
  // WriteBrand's output depends only on what is set, not on the order of the Set calls; both
  // setting orders must give the same bytes.
  EXPECT_EQ(WriteBrand(a), WriteBrand(b));
}

// A record whose extension holds `brandBlock` as its brand.
std::vector<uint8_t> RecordWithBrandBlock(std::vector<uint8_t> brandBlock) {
  // Puts a raw, possibly broken block under the brand tag, so the record reader meets it exactly
  // as written.
  RecordExtension extension;
  extension.Set(extension_tag::kBrand, std::move(brandBlock));
  return FrameRecord(Sample(), WriteExtension(extension));
}

// Writes one id byte, then the bytes as ByteWriter::Text writes them. Dropping the last byte, as
// "cut" does, leaves an entry whose stated length runs past the end.
std::vector<uint8_t> Entry(uint8_t id, std::string_view bytes) {
  ByteWriter out;
  out.U8(id);
  out.Text(bytes);
  return out.Take();
}

std::vector<uint8_t> Joined(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(Brand, ADamagedBrandMakesTheRecordDamaged) {
  // These bytes begin with the PNG signature, so the reader can tell the format and refuse it by
  // name.
  const std::string png = "\x89PNG\r\n\x1A\n and the rest";
  std::vector<uint8_t> cut = Entry(1, "a title");
  cut.pop_back();
  const struct {
    const char* what;
    std::vector<uint8_t> block;
    const char* message;
  } cases[] = {
      {"an entry not known", Entry(15, "x"), "does not know (15)"},
      {"a picture number not known", Entry(104, "x"), "does not know (104)"},
      {"an entry twice", Joined(Entry(1, "a"), Entry(1, "b")), "entry 1 twice"},
      {"an entry cut short", cut, "runs past the end"},
      {"a length alone", {1, 0xFF, 0xFF, 0xFF, 0xFF}, "runs past the end"},
      {"a text too long", Entry(1, std::string(kMostBrandTextBytes + 1, 'x')), "at most 2048 fit"},
      {"a NUL in a text", Entry(9, std::string("a\0b", 3)), "NUL"},
      {"a site address without its slash", Entry(5, "https://a.example"), "must end in \"/\""},
      {"a site address of another scheme", Entry(5, "file:///C:/"), "must be a web address"},
      {"an empty site address", Entry(5, ""), "must be a web address"},
      {"a licence address that starts a program", Entry(6, "C:\\Windows\\notepad.exe"), "must be a web address"},
      {"a tutorial address with a quote", Entry(8, "http://a.example/\" -x"), "double quote"},
      {"a tutorial address with a blank", Entry(8, "http://a.example/a b"), "blank"},
      {"a program that climbs out", Entry(12, "\\..\\evil.exe"), "must be the RelPath of a packed program"},
      {"a program by a full path", Entry(12, "C:\\evil.exe"), "must be the RelPath"},
      {"a program named by a pattern", Entry(12, "\\*.exe"), "must be the RelPath"},
      {"a PNG picture", Entry(101, png), "PNG"},
      {"an empty picture", Entry(102, ""), "is empty"},
      {"an icon that is no icon file", Entry(103, "not an icon"), "not an icon file"},
  };
  // Each case is checked twice. ReadBrand alone must throw. Through a whole record, the error must
  // start with "Damaged record: its brand" (rfind at 0 is a prefix test) and must contain the
  // case's phrase.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_THROW(ReadBrand(c.block), Error);
    try {
      ReadProductRecord(RecordWithBrandBlock(c.block));
      ADD_FAILURE() << "accepted";
    } catch (const Error& e) {
      const std::string message = e.what();
      EXPECT_EQ(message.rfind("Damaged record: its brand", 0), 0u) << message;
      EXPECT_NE(message.find(c.message), std::string::npos) << message;
    }
  }
  // The addresses that may be empty: no licence link, no tutorial box.
  EXPECT_EQ(ReadBrand(Joined(Entry(6, ""), Entry(8, ""))).Find(BrandText::kTutorialUrl)->size(), 0u);
}

TEST(Brand, AnUnknownBlockBesideItIsRefusedToo) {
  RecordExtension extension;
  extension.Set(extension_tag::kBrand, WriteBrand(Full()));
  extension.Set({'Z', 'Z', 'Z', 'Z'}, {1, 2, 3});
  // The brand here is valid. The record is refused for the unknown tag 'ZZZZ' alone, so a reader
  // meeting an unknown block refuses the record rather than skipping the block.
  EXPECT_THROW(ReadProductRecord(FrameRecord(Sample(), WriteExtension(extension))), Error);
}

TEST(Placeholders, AreReplacedByGbkCharacters) {
  const QuestionFacts facts{"绿岭加密", "V1.0", "V2.0"};
  const struct {
    std::string text, expected;
  } cases[] = {
      {"{ProductName} {OldVersion} -> {NewVersion}", "绿岭加密 V1.0 -> V2.0"},
      {"{NewVersion}{NewVersion}", "V2.0V2.0"},
      {"{ProductName", "{ProductName"},
      {"{productname} {Other} {}", "{productname} {Other} {}"},
      {"{{ProductName}}", "{绿岭加密}"},
      // "亄" is 0x81 0x7B: its second byte is a "{" only to a byte scan.
      {"亄ProductName}", "亄ProductName}"},
      {"亇{OldVersion}", "亇V1.0"},
      {"", ""},
  };
  // Only the exact, case-matching names are replaced; anything else, including an unclosed brace,
  // stays as written. In "{{ProductName}}" the outer braces stay around the product name. In
  // "亇{OldVersion}" the double-byte character just before a real brace does not hide it.
  for (const auto& c : cases) EXPECT_EQ(FillPlaceholders(c.text, facts), c.expected) << c.text;

  // UnknownPlaceholder returns "" when every braced name is known or not shaped like a name, as "{
  // x }" and "{1}" are. Otherwise it returns the first unknown one with its braces, here the
  // misspelt "{ProductNmae}".
  EXPECT_EQ(UnknownPlaceholder("{ProductName} {OldVersion} {NewVersion} { x } {1}"), "");
  EXPECT_EQ(UnknownPlaceholder("{ProductName} {ProductNmae}"), "{ProductNmae}");
  // The "}" after 亄's trail byte has no real opening brace, so nothing is reported.
  EXPECT_EQ(UnknownPlaceholder("亄Version}"), "");
}

TEST(Brand, TheRunBoxTextAndTheQuestionsFollowTheProduct) {
  Brand brand;
  // With no brand text set, the run box reads "运行" followed by the product name. A set text
  // replaces it whole.
  EXPECT_EQ(RunBoxText(brand, "绿岭加密"), "运行绿岭加密");
  brand.Set(BrandText::kRunAfterInstallText, "现在打开");
  EXPECT_EQ(RunBoxText(brand, "绿岭加密"), "现在打开");
  brand.Set(BrandText::kReinstallQuestion, "{ProductName} {OldVersion} -> {NewVersion}?");
  // The facts fill the product, old version and new version in that order: "P", "1" and "2".
  EXPECT_EQ(Question(brand, BrandText::kReinstallQuestion, {"P", "1", "2"}), "P 1 -> 2?");
  // The default questions hold no placeholder: they read as they always have.
  EXPECT_EQ(Question(Brand{}, BrandText::kChecksumQuestion, {"P", "1", "2"}),
            DefaultBrandText(BrandText::kChecksumQuestion));
}

}  // namespace
}  // namespace setup
