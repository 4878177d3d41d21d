#pragma once
// The product description that mksetup packs: a TOML file (UTF-8) whose
// keys are the record's field names. See tools/mksetup/README.md.
#include <string>
#include <string_view>
#include <vector>

#include "package/product_record.h"
#include "package/payload_codec.h"
#include "tools/mksetup/description_fields.h"

namespace setup {

// The caption that the builder leaves in the first shortcut entry after the
// ones in use (its template for a new row), as installers have always had it.
inline constexpr char kShortcutTemplateCaption[] = "快捷名称";

// Where the bytes of one packed file come from.
struct FileSource {
  std::string path;      // UTF-8, as the description gives it
  std::string location;  // "product.toml:12: Files[2].Source", for messages
};

// A part of the brand that a description names by file.
struct BrandFileSource {
  BrandFileKind kind = BrandFileKind::kIcon;
  std::string path;      // UTF-8, as the description gives it
  std::string location;  // "product.toml:12: Icon", for messages
};

struct ProductDescription {
  // Texts and tables, each file's Offset and Size still 0: the build lays
  // the files out and sets PackChecksum.
  ProductRecord record;
  std::vector<FileSource> sources;  // one per Files entry, in table order
  PayloadCodec codec = PayloadCodec::kZlib;  // of the payload: its Compression
  // The brand's parts named by file; ReadBrandFiles puts them into the
  // record's brand, beside the texts the description sets.
  std::vector<BrandFileSource> brandFiles;
};

// Parses and checks a description. `name` names it in messages. Throws
// setup::Error whose text names the place and the field: a TOML syntax
// error, an unknown key, a value of the wrong type or outside its range, a
// text that GBK cannot hold or that is too long for its field (128 bytes, a
// date 8), a VendorName, FolderName or ProductName that is not one registry
// key name (IsKeyName: blank, or holding a backslash), a ProductName that
// is no group name (IsGroupName), a file path that does not begin with a
// backslash, climbs out of the install folder (StaysInFolder), holds a part
// that is no plain file name, names no file or repeats another, a shortcut
// whose caption is no plain file name (IsPlainName) or that names a file
// that is not packed, a Compression that names no codec (kCodecs); a brand
// text that GBK cannot hold or that
// BrandTextProblem refuses (package/brand.h), a question holding a
// placeholder that is not one, a RunAfterInstall that names no packed
// program (.exe), both LicenseFile and LicensePicture.
ProductDescription ParseDescription(std::string_view toml, const std::string& name);

}  // namespace setup
