/*
 * Holds a vendor's brand texts and pictures, checks each against its rules, fills the start-up
 * questions' placeholders, and writes and reads the "BRND" block. A Brand keeps one optional text
 * per BrandText and one byte vector per BrandPicture, each at its id minus one; a text left unset
 * reads as DefaultBrandText. WriteBrand emits only what is set, in id order. ReadBrand puts every
 * entry through BrandTextProblem or BrandPictureProblem before storing it.
 */
#include "package/brand.h"

#include <algorithm>

#include "base/byte_stream.h"
#include "base/error.h"
#include "base/strings.h"
#include "package/icon_file.h"
#include "package/installation.h"
#include "package/name_rules.h"
#include "package/picture_format.h"

namespace setup {
namespace {

// A picture's id in the block: 100 + its number, apart from the texts'.
constexpr uint8_t kPictureIdBase = 100;

// Ids start at 1, so kSetupTitle (1) is slot 0 and kLicenseText (14) is slot 13; at() throws for
// an id outside the arrays.
size_t Index(BrandText id) { return static_cast<size_t>(id) - 1; }
size_t Index(BrandPicture id) { return static_cast<size_t>(id) - 1; }

bool IsAddress(BrandText id) {
  return id == BrandText::kSiteUrl || id == BrandText::kLicenseUrl || id == BrandText::kTutorialUrl;
}

std::string AddressProblem(BrandText id, std::string_view url) {
  // An empty licence or tutorial address is allowed; an empty site address falls through and fails
  // the prefix test below.
  if (url.empty() && id != BrandText::kSiteUrl) return "";  // no link, no tutorial box
  const std::string lower = AsciiLower(url.substr(0, 8));
  if (lower.rfind("http://", 0) != 0 && lower.rfind("https://", 0) != 0) {
    return "must be a web address beginning with \"http://\" or \"https://\"";
  }
  for (const char c : url) {
    // Beyond IsBlank, DEL and the double quote are also refused anywhere in the address.
    if (IsBlank(c) || c == 0x7F || c == '"') return "may hold no blank, control character or double quote";
  }
  // url.back() is safe here: a site address that reached this line passed the prefix test, so it
  // is not empty.
  if (id == BrandText::kSiteUrl && url.back() != '/') return "must end in \"/\" (the pages' names are appended to it)";
  return "";
}

std::string ProgramProblem(std::string_view relPath) {
  // An empty path means no program is set for the run box.
  if (relPath.empty()) return "";
  // The path must begin with a backslash, stay inside the install folder, and not be a pattern
  // entry.
  if (relPath[0] != '\\' || !StaysInFolder(relPath) || IsPatternEntry(relPath)) {
    return "must be the RelPath of a packed program, in the install folder";
  }
  return "";
}

// Maps each placeholder's spelling to the QuestionFacts member that replaces it; FillPlaceholders
// and UnknownPlaceholder both search this table.
constexpr struct Placeholder {
  std::string_view name;
  std::string QuestionFacts::*value;
} kPlaceholders[] = {
    {"{ProductName}", &QuestionFacts::productName},
    {"{OldVersion}", &QuestionFacts::oldVersion},
    {"{NewVersion}", &QuestionFacts::newVersion},
};

bool IsLatinLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The "{Letters}" at `at` (where a '{' stands), or empty.
std::string_view BracedWordAt(std::string_view text, size_t at) {
  size_t end = at + 1;
  while (end < text.size() && IsLatinLetter(text[end])) ++end;
  // A result needs at least one letter and a closing '}': for "{NewVersion}x" at 0, end stops at
  // 11 and the 12 bytes "{NewVersion}" are returned; "{}" and "{Ab" give empty.
  if (end == at + 1 || end >= text.size() || text[end] != '}') return {};
  return text.substr(at, end + 1 - at);
}

}  // namespace

std::string_view DefaultBrandText(BrandText id) {
  switch (id) {
    case BrandText::kSetupTitle: return "青岚星安装程序";
    case BrandText::kPresenterLine: return "澄宇软件科技荣誉出品";
    case BrandText::kRightsNotice: return "版权所有 2009-2024 澄宇软件";
    case BrandText::kSiteLabel: return "example.com";
    case BrandText::kSiteUrl: return "http://example.com/";
    case BrandText::kTutorialText: return "怎样加密？看看使用教程";
    case BrandText::kMessageCaption: return " TAVRO";
    case BrandText::kReinstallQuestion: return "   青岚提示：青岚星软件已经安装,覆盖原来以前的吗？        ";
    case BrandText::kChecksumQuestion: return "   青岚提示：文件资源校核不完整,继续吗？      ";
    case BrandText::kLicenseUrl:
    case BrandText::kTutorialUrl:
    case BrandText::kRunAfterInstall:
    case BrandText::kRunAfterInstallText:
    case BrandText::kLicenseText: return "";
  }
  return "";
}

const std::string* Brand::Find(BrandText id) const {
  const auto& text = texts_.at(Index(id));
  return text ? &*text : nullptr;
}

std::string Brand::Text(BrandText id) const {
  const std::string* set = Find(id);
  return set ? *set : std::string(DefaultBrandText(id));
}

void Brand::Set(BrandText id, std::string gbk) { texts_.at(Index(id)) = std::move(gbk); }

std::span<const uint8_t> Brand::Picture(BrandPicture id) const { return pictures_.at(Index(id)); }

void Brand::SetPicture(BrandPicture id, std::vector<uint8_t> bytes) { pictures_.at(Index(id)) = std::move(bytes); }

bool Brand::empty() const {
  for (const auto& text : texts_) {
    if (text) return false;
  }
  for (const auto& picture : pictures_) {
    if (!picture.empty()) return false;
  }
  return true;
}

std::string RunBoxText(const Brand& brand, std::string_view productName) {
  const std::string* set = brand.Find(BrandText::kRunAfterInstallText);
  return set ? *set : "运行" + std::string(productName);
}

std::string FillPlaceholders(std::string_view text, const QuestionFacts& facts) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // A lead byte and its trail byte are copied together, so the trail byte is never taken for a
    // '{'; a lead byte that ends the text is copied alone.
    if (IsGbkLeadByte(text[i]) && i + 1 < text.size()) {
      out += text.substr(i++, 2);
      continue;
    }
    // A byte that is not '{' gives an empty word, which matches no name in the table, so the byte
    // is copied unchanged.
    const std::string_view word = text[i] == '{' ? BracedWordAt(text, i) : std::string_view{};
    const auto known = std::find_if(std::begin(kPlaceholders), std::end(kPlaceholders),
                                    [&](const Placeholder& p) { return p.name == word; });
    if (known == std::end(kPlaceholders)) {
      out += text[i];
      continue;
    }
    out += facts.*(known->value);
    // The loop's ++i then steps past the '}': for "{ProductName}" (13 bytes), i moves ahead by 12
    // here.
    i += word.size() - 1;
  }
  return out;
}

std::string UnknownPlaceholder(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (IsGbkLeadByte(text[i])) {
      // Skips the trail byte, so a second byte that looks like '{' is never tested.
      ++i;
      continue;
    }
    if (text[i] != '{') continue;
    const std::string_view word = BracedWordAt(text, i);
    // An unclosed or empty brace is skipped, and scanning resumes at the next byte.
    if (word.empty()) continue;
    const bool known = std::any_of(std::begin(kPlaceholders), std::end(kPlaceholders),
                                   [&](const Placeholder& p) { return p.name == word; });
    if (!known) return std::string(word);
  }
  return "";
}

std::string Question(const Brand& brand, BrandText id, const QuestionFacts& facts) {
  return FillPlaceholders(brand.Text(id), facts);
}

std::string BrandTextProblem(BrandText id, std::string_view gbk) {
  // Only the licence text may reach 1 MiB; every other text is held to 2048 bytes.
  const size_t most = id == BrandText::kLicenseText ? kMostLicenseTextBytes : kMostBrandTextBytes;
  if (gbk.size() > most) {
    return "is " + std::to_string(gbk.size()) + " bytes long in GBK; at most " + std::to_string(most) + " fit";
  }
  if (gbk.find('\0') != std::string_view::npos) return "holds a NUL character";
  // Only the three addresses and the run-box program get checks beyond length and NUL.
  if (IsAddress(id)) return AddressProblem(id, gbk);
  if (id == BrandText::kRunAfterInstall) return ProgramProblem(gbk);
  return "";
}

std::string BrandPictureProblem(BrandPicture id, std::span<const uint8_t> bytes) {
  if (bytes.size() > kMostBrandPictureBytes) {
    return "is " + std::to_string(bytes.size()) + " bytes long; at most " + std::to_string(kMostBrandPictureBytes) +
           " fit";
  }
  // Both readers throw setup::Error for bytes they refuse, and that message becomes the problem
  // text.
  try {
    if (id == BrandPicture::kIcon) {
      ReadIconFile(bytes);
    } else {
      ReadPictureInfo(bytes);
    }
  } catch (const Error& e) {
    return e.what();
  }
  return "";
}

std::vector<uint8_t> WriteBrand(const Brand& brand) {
  ByteWriter out;
  // Walking the ids rather than the order of the Set calls makes equal brands give equal bytes.
  for (int i = 1; i <= kBrandTextCount; ++i) {
    const std::string* text = brand.Find(static_cast<BrandText>(i));
    if (!text) continue;
    out.U8(static_cast<uint8_t>(i));
    out.Text(*text);
  }
  for (int i = 1; i <= kBrandPictureCount; ++i) {
    const std::span<const uint8_t> picture = brand.Picture(static_cast<BrandPicture>(i));
    if (picture.empty()) continue;
    // Pictures take ids 101 to 103, clear of the texts' 1 to 14.
    out.U8(static_cast<uint8_t>(kPictureIdBase + i));
    out.U32(static_cast<uint32_t>(picture.size()));
    out.Bytes(picture);
  }
  return out.Take();
}

Brand ReadBrand(std::span<const uint8_t> block) {
  const auto damaged = [](const std::string& what) { return Error("Damaged record: its brand " + what); };
  Brand brand;
  // One flag for every possible id byte catches a repeated entry on its second appearance.
  std::array<bool, 256> seen{};
  ByteReader in(block);
  while (!in.done()) {
    const uint8_t id = in.U8();
    const uint32_t size = in.U32();
    const std::span<const uint8_t> bytes = in.Bytes(size);
    // An id, size or body cut short by the end of the block is caught here, before any of them is
    // used.
    if (in.failed()) throw damaged("runs past the end of its block");
    if (seen[id]) throw damaged("holds the entry " + std::to_string(id) + " twice");
    seen[id] = true;
    // Ids 1 to 14 are texts, 101 to 103 are pictures; any other id, including 0 and 15 to 100,
    // makes the record damaged.
    if (id >= 1 && id <= kBrandTextCount) {
      const auto text = static_cast<BrandText>(id);
      std::string gbk(bytes.begin(), bytes.end());
      if (const std::string problem = BrandTextProblem(text, gbk); !problem.empty()) {
        throw damaged("text " + std::to_string(id) + " " + problem);
      }
      brand.Set(text, std::move(gbk));
    } else if (id > kPictureIdBase && id <= kPictureIdBase + kBrandPictureCount) {
      const auto picture = static_cast<BrandPicture>(id - kPictureIdBase);
      // WriteBrand never writes an empty picture, since empty stands for the program's own
      // picture, so an empty one here is damage.
      if (bytes.empty()) throw damaged("picture " + std::to_string(id) + " is empty");
      if (const std::string problem = BrandPictureProblem(picture, bytes); !problem.empty()) {
        throw damaged("picture " + std::to_string(id) + ": " + problem);
      }
      brand.SetPicture(picture, {bytes.begin(), bytes.end()});
    } else {
      throw damaged("holds an entry this program does not know (" + std::to_string(id) + ")");
    }
  }
  return brand;
}

}  // namespace setup
