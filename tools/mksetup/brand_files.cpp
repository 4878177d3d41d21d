/*
 * Reads each brand file a product description names and stores it in the description's record. The
 * licence text is turned from UTF-8 into GBK with CR LF line ends, and the pictures are stored as
 * raw bytes. Each item is checked by the same problem functions the installer uses, and any
 * failure is rethrown with the source's location.
 */
#include "tools/mksetup/brand_files.h"

#include <algorithm>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/strings.h"
#include "package/brand.h"
#include "tools/mksetup/gbk_text.h"
#include "tools/mksetup/installer_builder.h"

namespace setup {
namespace {

constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// The licence text in GBK with CR LF line ends; `name` names the file in
// messages.
std::string LicenseText(const std::vector<uint8_t>& bytes, const std::string& name) {
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  // The byte-order mark is dropped only at the very start, so the blank check and line numbering
  // see the text without it.
  if (text.substr(0, kUtf8ByteOrderMark.size()) == kUtf8ByteOrderMark) text.remove_prefix(kUtf8ByteOrderMark.size());
  if (IsBlank(text)) throw Error(name + " holds no text");
  std::string gbk;
  size_t line = 1;
  // `start <= size` lets a final row after a trailing newline run once: "a\n" gives row "a" with
  // CR LF, then an empty row that ends the loop, yielding "a\r\n".
  for (size_t start = 0; start <= text.size(); ++line) {
    const size_t end = std::min(text.find('\n', start), text.size());
    std::string_view row = text.substr(start, end - start);
    // Dropping one CR makes LF and CR LF input both come out as a single CR LF.
    if (!row.empty() && row.back() == '\r') row.remove_suffix(1);
    try {
      gbk += GbkFromUtf8(row);
    } catch (const Error& e) {
      throw Error(name + ":" + std::to_string(line) + ": " + e.what());
    }
    if (end == text.size()) break;
    gbk += "\r\n";
    start = end + 1;
  }
  return gbk;
}

BrandPicture PictureOf(BrandFileKind kind) {
  switch (kind) {
    case BrandFileKind::kLicensePicture: return BrandPicture::kLicense;
    case BrandFileKind::kFinishedPicture: return BrandPicture::kFinished;
    // Every other kind falls to the icon; the licence text never reaches here because it continues
    // first.
    default: return BrandPicture::kIcon;
  }
}

}  // namespace

void ReadBrandFiles(ProductDescription& description, const std::filesystem::path& descriptionDir) {
  for (const BrandFileSource& source : description.brandFiles) {
    const std::filesystem::path path = descriptionDir / SourcePath(source.path);
    const std::string name = Quoted(source.path);
    std::vector<uint8_t> bytes;
    try {
      bytes = ReadWholeFile(path);
    } catch (const Error& e) {
      throw Error(source.location + ": " + e.what());
    }
    try {
      if (source.kind == BrandFileKind::kLicenseText) {
        std::string text = LicenseText(bytes, name);
        if (const std::string problem = BrandTextProblem(BrandText::kLicenseText, text); !problem.empty()) {
          throw Error(name + " " + problem);
        }
        description.record.brand.Set(BrandText::kLicenseText, std::move(text));
        continue;
      }
      const BrandPicture picture = PictureOf(source.kind);
      if (const std::string problem = BrandPictureProblem(picture, bytes); !problem.empty()) {
        throw Error(name + ": " + problem);
      }
      description.record.brand.SetPicture(picture, std::move(bytes));
    } catch (const Error& e) {
      // Errors from the checks gain the source's location here; read errors already got it above.
      throw Error(source.location + " " + e.what());
    }
  }
}

}  // namespace setup
