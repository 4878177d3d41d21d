/*
 * Writes a packed record back out as a TOML description that ParseDescription can read again. Each
 * text is converted from GBK to UTF-8, the brand's file parts become comments, and each entry in
 * use becomes one [[Files]], [[Shortcuts]] or [[RegValues]] table. Writer gathers the lines in one
 * stream. Values equal to the reader's defaults are left out, and byte fields are written as words
 * when in range, so reading back gives the same bytes.
 */
#include "tools/mksetup/description_writer.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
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
    // Bytes that are not GBK become U+FFFD, so reading the description again would not restore
    // them; the comment line warns of this.
    const std::string utf8 = Utf8FromGbk(gbk, &lossless);
    if (!lossless) out_ << "# " << key << " holds bytes that are not GBK; they are shown as U+FFFD\n";
    out_ << key << " = " << TomlString(utf8) << "\n";
  }
  void Number(std::string_view key, int64_t value) { out_ << key << " = " << value << "\n"; }
  // Writes the word unescaped; it is used only with the fixed words of description_fields.h.
  void Word(std::string_view key, std::string_view word) { out_ << key << " = \"" << word << "\"\n"; }
  // A byte that means yes or no: true for 1, the number otherwise.
  void Flag(std::string_view key, uint8_t value) {
    // 0 or 2 are written as numbers; the reader's Byte turns true back into 1.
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
  // Only ASCII letters are lowered, like AsciiLower in the reader, so both sides fold the same
  // way.
  std::string text = Utf8FromGbk(gbk);
  for (char& c : text) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return text;
}

// Whether a shortcut can name its target by path: the index is in use and
// no earlier entry has the same path (the description matches paths
// without regard to case, the first one wins).
bool TargetHasUniquePath(const SetupConfig& config, int fileCount, int32_t index) {
  // An index out of range is written as FileIndex, and the reader will then refuse it.
  if (index < 0 || index >= fileCount) return false;
  const std::string path = FoldedPath(config.File(index).relPath);
  // The reader resolves a case-folded path to its first entry. With "\\A.exe" at 0 and "\\a.exe"
  // at 2, a shortcut to 2 must keep FileIndex 2. Each call rescans the earlier entries.
  for (int j = 0; j < index; ++j) {
    if (FoldedPath(config.File(j).relPath) == path) return false;
  }
  return true;
}

// The brand's parts named by file, in a comment each: the files are not
// written out, so packing again needs them given.
void DescribeBrandFiles(Writer& w, const Brand& brand) {
  if (const std::string* text = brand.Find(BrandText::kLicenseText)) {
    // Only the text's size is reported; the text itself is not written.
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
      // Any format other than JPEG is reported as BMP.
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
  // A literal string is chosen only when the text has a backslash and no quote or control byte:
  // "\\bin\\a.exe" becomes '\bin\a.exe'. Otherwise a basic string with escapes is written.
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

std::string DescribeRecord(const SetupConfig& config, const Brand& brand) {
  Writer w;
  // Every record text is written, even an empty one; brand texts are written only when the brand
  // sets them.
  for (const TextField& t : kTextFields) w.Text(t.key, config.Text(t.field));
  for (const BrandTextField& t : kBrandTextFields) {
    if (const std::string* text = brand.Find(t.text)) w.Text(t.key, *text);
  }
  DescribeBrandFiles(w, brand);

  const int files = EntriesInUse(config.FileCount());
  for (int i = 0; i < files; ++i) {
    const SetupFileEntry e = config.File(i);
    w.Raw() << "\n[[Files]]\n";
    w.Raw() << "# Files[" << i << "]: " << e.size << " bytes at offset " << e.offset;
    // Notes an earlier entry with the same offset and size, so shared bytes show; empty files are
    // never matched.
    for (int j = 0; j < i && e.size > 0; ++j) {
      if (config.File(j).offset == e.offset && config.File(j).size == e.size) {
        w.Raw() << ", the bytes of Files[" << j << "]";
        break;
      }
    }
    w.Raw() << "\n";
    w.Text("RelPath", e.relPath);
    // EntryFlag 1 and Reserved 0 are the reader's defaults, so they are left out.
    if (e.entryFlag != 1) w.Number("EntryFlag", e.entryFlag);
    if (e.reserved != 0) w.Number("Reserved", e.reserved);
  }

  const int shortcuts = EntriesInUse(config.ShortcutCount());
  for (int i = 0; i < shortcuts; ++i) {
    const SetupShortcutEntry e = config.Shortcut(i);
    w.Raw() << "\n[[Shortcuts]]\n";
    w.Text("Caption", e.caption);
    if (TargetHasUniquePath(config, files, e.fileIndex)) {
      w.Text("File", config.File(e.fileIndex).relPath);
    } else {
      w.Number("FileIndex", e.fileIndex);
    }
    // Places 0–2 get their words; any other byte is written as a number, which the reader also
    // accepts.
    if (e.place < std::size(kPlaceWords)) {
      w.Word("Place", kPlaceWords[e.place]);
    } else {
      w.Number("Place", e.place);
    }
    if (!e.arguments.empty()) w.Text("Arguments", e.arguments);
  }

  const int values = EntriesInUse(config.RegValueCount());
  for (int i = 0; i < values; ++i) {
    const SetupRegValueEntry e = config.RegValue(i);
    w.Raw() << "\n[[RegValues]]\n";
    w.Text("ValueName", e.valueName);
    if (e.useCurrentUser != 0) w.Flag("UseCurrentUser", e.useCurrentUser);
    w.Text("KeyPath", e.keyPath);
    // Kind is always written, so the reader never has to infer it. Values of 0 are left out
    // because the reader defaults each to 0.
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
