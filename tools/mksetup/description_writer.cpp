#include "tools/mksetup/description_writer.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <map>
#include <unordered_map>
#include <sstream>

#include "package/icon_file.h"
#include "package/picture_format.h"
#include "tools/mksetup/description_fields.h"
#include "tools/mksetup/gbk_text.h"

namespace setup {
namespace {

class Writer {
 public:
  void Text(std::string_view key, const std::string& gbk) {
    bool lossless = true;
    const std::string utf8 = Utf8FromGbk(gbk, &lossless);
    if (!lossless) out_ << "# " << key << " holds bytes that are not GBK; they are shown as U+FFFD\n";
    out_ << key << " = " << TomlString(utf8) << "\n";
  }
  void Number(std::string_view key, int64_t value) { out_ << key << " = " << value << "\n"; }
  void Word(std::string_view key, std::string_view word) { out_ << key << " = \"" << word << "\"\n"; }
  // A byte that means yes or no: true for 1, the number otherwise.
  void Flag(std::string_view key, uint8_t value) {
    if (value == 1) {
      out_ << key << " = true\n";
    } else {
      Number(key, value);
    }
  }
  std::ostringstream& Raw() { return out_; }
  std::string Str() const { return out_.str(); }

 private:
  std::ostringstream out_;
};

// Folded as the description folds paths: in UTF-8, where no byte of a
// Chinese character can pass for a Latin letter.
std::string FoldedPath(const std::string& gbk) {
  std::string text = Utf8FromGbk(gbk);
  for (char& c : text) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return text;
}

// The first file entry of each folded path: a shortcut can name its target
// by path when the target is that entry (the description matches paths
// without regard to case, the first one wins).
std::unordered_map<std::string, size_t> FirstOfEachPath(const ProductRecord& record) {
  std::unordered_map<std::string, size_t> first;
  for (size_t i = 0; i < record.FileCount(); ++i) first.emplace(FoldedPath(record.File(i).relPath), i);
  return first;
}

// The brand's parts named by file, in a comment each: the files are not
// written out, so packing again needs them given.
void DescribeBrandFiles(Writer& w, const Brand& brand) {
  if (const std::string* text = brand.Find(BrandText::kLicenseText)) {
    w.Raw() << "# LicenseFile: a text of " << text->size() << " bytes in GBK (give the file to pack again)\n";
  }
  const struct {
    const char* key;
    BrandPicture picture;
  } pictures[] = {{"LicensePicture", BrandPicture::kLicense},
                  {"FinishedPicture", BrandPicture::kFinished},
                  {"Icon", BrandPicture::kIcon}};
  for (const auto& p : pictures) {
    const std::span<const uint8_t> bytes = brand.Picture(p.picture);
    if (bytes.empty()) continue;
    w.Raw() << "# " << p.key << ": ";
    if (p.picture == BrandPicture::kIcon) {
      w.Raw() << "an icon file of " << ReadIconFile(bytes).size() << " images";
    } else {
      const PictureInfo info = ReadPictureInfo(bytes);
      w.Raw() << (info.format == PictureFormat::kJpeg ? "a JPEG" : "a BMP") << " of " << info.width << " x "
              << info.height << " pixels";
    }
    w.Raw() << ", " << bytes.size() << " bytes (give the file to pack again)\n";
  }
}

}  // namespace

std::string TomlString(const std::string& text) {
  // Paths read best as literal strings, whose backslashes are not escapes.
  const bool plain = std::none_of(text.begin(), text.end(), [](char c) {
    return c == '\'' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
  });
  if (plain && text.find('\\') != std::string::npos) return "'" + text + "'";
  std::string out = "\"";
  for (const char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(static_cast<unsigned char>(c)));
          out += escape;
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

std::string DescribeRecord(const ProductRecord& record) {
  const SetupConfig& config = record.config;
  const Brand& brand = record.brand;
  Writer w;
  for (const TextField& t : kTextFields) w.Text(t.key, config.Text(t.field));
  for (const BrandTextField& t : kBrandTextFields) {
    if (const std::string* text = brand.Find(t.text)) w.Text(t.key, *text);
  }
  DescribeBrandFiles(w, brand);

  const size_t files = record.FileCount();
  std::map<std::pair<int64_t, int64_t>, size_t> firstOfStretch;
  for (size_t i = 0; i < files; ++i) {
    const ProductFile e = record.File(i);
    w.Raw() << "\n[[Files]]\n";
    w.Raw() << "# Files[" << i << "]: " << e.size << " bytes at offset " << e.offset;
    if (e.size > 0) {
      const auto [first, added] = firstOfStretch.emplace(std::pair{e.offset, e.size}, i);
      if (!added) w.Raw() << ", the bytes of Files[" << first->second << "]";
    }
    w.Raw() << "\n";
    w.Text("RelPath", e.relPath);
    if (e.entryFlag != 1) w.Number("EntryFlag", e.entryFlag);
    if (e.reserved != 0) w.Number("Reserved", e.reserved);
  }

  const size_t shortcuts = record.ShortcutCount();
  const auto firstOfPath = shortcuts > 0 ? FirstOfEachPath(record) : std::unordered_map<std::string, size_t>{};
  for (size_t i = 0; i < shortcuts; ++i) {
    const SetupShortcutEntry e = record.Shortcut(i);
    w.Raw() << "\n[[Shortcuts]]\n";
    w.Text("Caption", e.caption);
    const bool inUse = e.fileIndex >= 0 && static_cast<size_t>(e.fileIndex) < files;
    const std::string target = inUse ? record.File(static_cast<size_t>(e.fileIndex)).relPath : "";
    if (inUse && firstOfPath.at(FoldedPath(target)) == static_cast<size_t>(e.fileIndex)) {
      w.Text("File", target);
    } else {
      w.Number("FileIndex", e.fileIndex);
    }
    if (e.place < std::size(kPlaceWords)) {
      w.Word("Place", kPlaceWords[e.place]);
    } else {
      w.Number("Place", e.place);
    }
    if (!e.arguments.empty()) w.Text("Arguments", e.arguments);
  }

  const size_t values = record.RegValueCount();
  for (size_t i = 0; i < values; ++i) {
    const SetupRegValueEntry e = record.RegValue(i);
    w.Raw() << "\n[[RegValues]]\n";
    w.Text("ValueName", e.valueName);
    if (e.useCurrentUser != 0) w.Flag("UseCurrentUser", e.useCurrentUser);
    w.Text("KeyPath", e.keyPath);
    if (e.kind < std::size(kKindWords)) {
      w.Word("Kind", kKindWords[e.kind]);
    } else {
      w.Number("Kind", e.kind);
    }
    if (e.boolValue != 0) w.Flag("BoolValue", e.boolValue);
    if (!e.stringValue.empty()) w.Text("StringValue", e.stringValue);
    if (e.intValue != 0) w.Number("IntValue", e.intValue);
  }
  return w.Str();
}

}  // namespace setup
