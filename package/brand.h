#pragma once
// The vendor's brand: what our two windows show that is the vendor's own
// rather than a fact of the product: the setup title, the presenter line,
// the rights notice, the site's label and address, the licence (a text or
// a picture) and its address, the finished page's picture, the tutorial
// box, the caption of the message boxes, the two start-up questions, the
// box that runs the program after the installation, the window icon.
//
// A record carries what the vendor sets in its extension's block "BRND"
// (package/record_extension.h); what is not set is the default, the text
// or picture the installer showed before it could be branded. A record
// without the block has the default brand throughout, so a product that
// brands nothing keeps its record's bytes.
//
// Texts are GBK.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace setup {

// The texts of a brand. The numbers are stored: never change or reuse one.
enum class BrandText : uint8_t {
  kSetupTitle = 1,            // page 0's title
  kPresenterLine = 2,         // the header's presenter line, every page of both windows
  kRightsNotice = 3,          // page 0, top right
  kSiteLabel = 4,             // the line under the pages, left of the rule
  kSiteUrl = 5,               // the site's address, ending in "/"
  kLicenseUrl = 6,            // the licence link's address; empty: the words are no link
  kTutorialText = 7,          // the finished page's tutorial box
  kTutorialUrl = 8,           // the tutorial's address; empty: no tutorial box
  kMessageCaption = 9,        // the caption of every question and notice
  kReinstallQuestion = 10,    // start-up, when the product is installed already
  kChecksumQuestion = 11,     // start-up, when the package fails its check
  kRunAfterInstall = 12,      // the packed program (its RelPath) the run box starts
  kRunAfterInstallText = 13,  // the run box's text
  kLicenseText = 14,          // the licence, shown as text in place of the licence picture
};
inline constexpr int kBrandTextCount = 14;

// The pictures of a brand, stored as their files' bytes.
enum class BrandPicture : uint8_t {
  kLicense = 1,   // page 1, in place of the licence picture (JPEG or BMP)
  kFinished = 2,  // page 5 and the uninstaller's last page (JPEG or BMP)
  kIcon = 3,      // the window icon of both windows (an .ico file)
};
inline constexpr int kBrandPictureCount = 3;

// What a brand text may hold at most, in bytes; the licence text more.
inline constexpr size_t kMostBrandTextBytes = 2048;
inline constexpr size_t kMostLicenseTextBytes = 1024 * 1024;
// What a picture or the icon file may hold at most.
inline constexpr size_t kMostBrandPictureBytes = 8 * 1024 * 1024;

// The text the windows show when the vendor sets none; empty for the texts
// that are worked out from others (the licence and tutorial addresses, the
// run box's text) and for those whose part is off unless set (the run box,
// the licence text).
std::string_view DefaultBrandText(BrandText id);

class Brand {
 public:
  // The text as the vendor set it, or null.
  const std::string* Find(BrandText id) const;
  // What the vendor set, else DefaultBrandText.
  std::string Text(BrandText id) const;
  void Set(BrandText id, std::string gbk);

  // The bytes of the picture or icon file; empty: the program's own.
  std::span<const uint8_t> Picture(BrandPicture id) const;
  void SetPicture(BrandPicture id, std::vector<uint8_t> bytes);

  // Nothing set: the default brand.
  bool empty() const;
  bool operator==(const Brand&) const = default;

 private:
  std::array<std::optional<std::string>, kBrandTextCount> texts_;
  std::array<std::vector<uint8_t>, kBrandPictureCount> pictures_;
};

// The run box's text: as set, else "运行" + the product's name.
std::string RunBoxText(const Brand& brand, std::string_view productName);

// ---- the start-up questions' placeholders -----------------------------------

struct QuestionFacts {
  std::string productName;  // the record's ProductName
  std::string oldVersion;   // the earlier installation's "Version", empty when unknown
  std::string newVersion;   // the record's VersionText
};

// `text` with every "{ProductName}", "{OldVersion}" and "{NewVersion}"
// replaced; anything else stays as it is. Read by GBK characters, so the
// second byte of a double-byte character never opens or closes one.
std::string FillPlaceholders(std::string_view text, const QuestionFacts& facts);

// The first "{Name}" in `text` (Name: Latin letters) that is not one of the
// three placeholders, or empty: a misspelt placeholder would show as it is.
std::string UnknownPlaceholder(std::string_view text);

// The question `id` (kReinstallQuestion or kChecksumQuestion) as the
// message box shows it.
std::string Question(const Brand& brand, BrandText id, const QuestionFacts& facts);

// ---- the block ----------------------------------------------------------------

// Why `gbk` cannot be brand text `id`, or empty: longer than its limit; an
// address that does not begin with "http://" or "https://" or holds blanks
// or control characters (the site's also ending in "/"; the licence's and
// the tutorial's may be empty); a program path that is not a RelPath that
// stays in the install folder; a NUL byte in any text.
std::string BrandTextProblem(BrandText id, std::string_view gbk);

// Why `bytes` cannot be picture `id`, or empty: more than
// kMostBrandPictureBytes; a picture ReadPictureInfo refuses
// (package/picture_format.h); an icon file ReadIconFile refuses
// (package/icon_file.h).
std::string BrandPictureProblem(BrandPicture id, std::span<const uint8_t> bytes);

// The content of the block "BRND": what is set, in the order of the ids
// (so the same brand gives the same bytes), each as its id (a byte: a
// text's number, or 100 + a picture's) and a ByteWriter text.
std::vector<uint8_t> WriteBrand(const Brand& brand);

// Reads the block's content. Throws setup::Error ("Damaged record: ...")
// for an id that is not known, an id twice, an entry that runs past the
// end, and a text or picture that its check above refuses: the whole
// record is then damaged.
Brand ReadBrand(std::span<const uint8_t> block);

}  // namespace setup
