// Writes the fuzz targets' first inputs, one folder a reader, from this
// build's own writers and the tree's own files, so that the seeds follow
// the formats as they change:
//
//   fuzz_seeds SEED_DIR SOURCE_DIR
//
// Well-formed inputs start the fuzzer past the headers (zlib's, zstd's
// frame header, a record's tables, a PE image's), where the readers' work
// is.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "package/brand.h"
#include "package/framing.h"
#include "package/installation.h"
#include "package/product_record.h"
#include "package/record.h"
#include "package/record_extension.h"
#include "tests/support/native_files.h"
#include "tools/mksetup/compression.h"
#include "tools/mksetup/version_resource.h"

namespace fs = std::filesystem;
using namespace setup;
using Bytes = std::vector<uint8_t>;

namespace {

// Both folders come from the command line and are set once in main before any Write or Source
// call; each helper joins its relative names onto them.
fs::path seedDir, sourceDir;

// Each seed lands in SEED_DIR/reader/name, so every fuzz target gets its own folder. The folder is
// made on demand, and a file already there under that name is replaced.
void Write(const std::string& reader, const std::string& name, const Bytes& bytes) {
  fs::create_directories(seedDir / reader);
  std::ofstream(seedDir / reader / name, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Reads a file of the source tree whole, as raw bytes, until its stream ends.
Bytes Source(const std::string& relative) {
  std::ifstream in(sourceDir / relative, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The characters' bytes alone, with no terminator, as the created-keys seed is built.
Bytes Text(std::string_view text) { return {text.begin(), text.end()}; }

// A product of `files` files (beyond 256: the extension's "FILE" block),
// with a shortcut, an extra value of each kind and the vendor's brand.
ProductRecord Product(size_t files, bool branded, bool appended) {
  SetupConfig config;
  config.SetText(field::kVendorName, "Zentak");
  config.SetText(field::kProductName, "TAVRO-X");
  config.SetText(field::kFolderName, "TAVRO-X");
  config.SetText(field::kVersionText, "V18.5");
  ProductRecord record(config);
  std::vector<ProductFile> entries;
  // The i % 3 spreads the files over three folders: file 4 goes to "\d1\f4", file 5 to "\d2\f5".
  for (size_t i = 0; i < files; ++i) entries.push_back({"\\d" + std::to_string(i % 3) + "\\f" + std::to_string(i), 0, 1, 0, 3});
  record.SetFiles(entries);
  record.SetShortcuts({{"TAVRO-X", 0, 2, "/x"}});
  record.SetRegValues({{"Flag", 0, "Software\\Zentak\\Options", 0, 1, "", 0},
                       {"Name", 1, "Software\\Zentak\\Options", 1, 0, "text", 0},
                       {"Count", 0, "Software\\Zentak\\Options", 2, 0, "", 7}});
  // The reinstall text keeps its placeholders unexpanded, and the picture is read from the tree,
  // so a branded record carries both texts and a picture.
  if (branded) {
    record.brand.Set(BrandText::kSetupTitle, "TAVRO-X Setup");
    record.brand.Set(BrandText::kReinstallQuestion, "{ProductName} {OldVersion} -> {NewVersion}?");
    record.brand.SetPicture(BrandPicture::kFinished, Source("assets/folder_filled.bmp"));
  }
  if (appended) record.SetAppendedPayload(AppendedPayload{PayloadCodec::kZstd, 1000, 5000, {1, 2, 3}});
  return record;
}

}  // namespace

int main(int argc, char** argv) {
  // A wrong argument count prints the usage and exits with 2 before any folder is made.
  if (argc != 3) {
    std::fprintf(stderr, "usage: fuzz_seeds SEED_DIR SOURCE_DIR\n");
    return 2;
  }
  seedDir = argv[1];
  sourceDir = argv[2];

  // The small product has two files, no brand and no payload. The large one has 300 files, past
  // 256, so its extension holds the FILE block, and it carries the brand and the appended payload.
  const ProductRecord small = Product(2, false, false), large = Product(300, true, true);
  Write("record", "empty", FrameRecord(SetupConfig()));
  Write("record", "small", FrameProductRecord(small));
  Write("record", "extended", FrameProductRecord(large));

  // Each codec's, as mksetup writes it.
  const Bytes content = testing_support::RepetitiveBytes(64 * 1024);
  // For each codec row, a 64 KiB repetitive body and an empty one are compressed with the same
  // options and framed with their uncompressed size. The files are named by the codec's word.
  for (const CodecRow& codec : kCodecs) {
    Write("payload", std::string(codec.word), FrameBody(content.size(), CompressBody(content, codec.codec, {1, {}})));
    Write("payload", "empty-" + std::string(codec.word), FrameBody(0, CompressBody({}, codec.codec, {1, {}})));
  }

  // The large product's extension block alone, and its payload block alone; only the large product
  // has a payload to dereference.
  Write("extension", "extended", ProductRecordExtension(large));
  Write("extension", "payl", WriteAppendedPayload(*large.appendedPayload()));

  // The brand block as written, then the three pictures raw, each under its own file name.
  Write("brand", "brnd", WriteBrand(large.brand));
  for (const char* picture : {"assets/folder_filled.bmp", "assets/licence.jpg", "assets/setup.ico"}) {
    Write("brand", fs::path(picture).filename().string(), Source(picture));
  }

  VersionInfo version;
  version.strings = {{u"CompanyName", u"Zentak"}, {u"FileVersion", u"18.5.0.0"}};
  // The stub holds the small product's framed record as SETUPINI beside a version resource, which
  // are the resources the pe_image fuzzer looks up.
  Write("pe_image", "tiny", testing_support::TinyPeImage());
  Write("pe_image", "stub", ChangeResources(testing_support::TinyPeImageAs(kStubRole),
                                            {{{"SETUPINI", FrameProductRecord(small)}}, {}, {{16, 1, 0x0804, WriteVersionResource(version)}}, {}}));

  for (const char* description : {"examples/demo/product.toml", "tests/e2e/branded/product.toml",
                                  "tests/e2e/branded/product-picture.toml"}) {
    // Each name joins the parent folder and the file name, so the two product.toml files stay
    // apart: "demo-product.toml" and "branded-product.toml".
    Write("description", fs::path(description).parent_path().filename().string() + "-" +
                             fs::path(description).filename().string(), Source(description));
  }

  // Two created-key lines, each ended by a newline.
  Write("created_keys", "keys",
        Text(CreatedKeyText({RegistryRoot::kLocalMachine, "\\Software\\Zentak"}) + "\n" +
             CreatedKeyText({RegistryRoot::kCurrentUser, "\\Software\\Zentak\\Options"}) + "\n"));
  return 0;
}
