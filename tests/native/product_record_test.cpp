// The product's record beyond the fixed tables: a product that fits them
// keeps the fixed record's bytes, larger ones read back whole through the
// extension, and damaged extension blocks are refused with a message.
#include "package/product_record.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/byte_stream.h"
#include "base/error.h"
#include "package/record.h"
#include "package/record_check.h"

namespace setup {
namespace {

// Builds `count` files laid end to end, file i at offset i * size, so 4 files of 3 bytes sit at 0,
// 3, 6 and 9 and need a payload of 12 bytes; each path holds its index so an entry read back can
// be matched to its place.
std::vector<ProductFile> FilesOf(size_t count, int64_t size = 3) {
  std::vector<ProductFile> files;
  for (size_t i = 0; i < count; ++i) {
    files.push_back({"\\f\\" + std::to_string(i) + ".bin", 0, 1, static_cast<int64_t>(i) * size, size});
  }
  return files;
}

// Captions s0, s1 and so on, so a shortcut read back shows by its caption which index it came
// from.
std::vector<SetupShortcutEntry> ShortcutsOf(size_t count) {
  std::vector<SetupShortcutEntry> shortcuts;
  for (size_t i = 0; i < count; ++i) shortcuts.push_back({"s" + std::to_string(i), 0, 1, "/a"});
  return shortcuts;
}

// Value names v0, v1 and so on, for the same index check as the shortcuts.
std::vector<SetupRegValueEntry> ValuesOf(size_t count) {
  std::vector<SetupRegValueEntry> values;
  for (size_t i = 0; i < count; ++i) values.push_back({"v" + std::to_string(i), 0, "\\K", 1, 0, "", 7});
  return values;
}

// Sets the three names that FindRecordProblems refuses when blank or missing, so any problem a
// test finds comes from the tables under test.
ProductRecord Named() {
  ProductRecord r;
  r.config.SetText(field::kVendorName, "Zentak");
  r.config.SetText(field::kFolderName, "TAVRO-X");
  r.config.SetText(field::kProductName, "TAVRO-X");
  return r;
}

// 256 entries each is the most the fixed tables hold, since FindRecordProblems reports counts
// above 256, so this product needs no extension.
TEST(ProductRecord, AProductWithinTheFixedTablesKeepsTheFixedRecordsBytes) {
  ProductRecord r = Named();
  r.SetFiles(FilesOf(256));
  r.SetShortcuts(ShortcutsOf(256));
  r.SetRegValues(ValuesOf(256));
  EXPECT_FALSE(r.UsesExtension());
  EXPECT_EQ(r.config.FileCount(), 256);
  // The framed bytes equal a fixed record framed with empty extension bytes, so a product that
  // fits is written the same as without the extension.
  EXPECT_EQ(FrameProductRecord(r), FrameRecord(r.config, {}));
  const ProductRecord back = ReadProductRecord(FrameProductRecord(r));
  EXPECT_EQ(back.FileCount(), 256u);
  EXPECT_EQ(back.File(255), FilesOf(256)[255]);
}

TEST(ProductRecord, EntriesBeyondTheFixedTablesReadBackWhole) {
  // 257 is one entry past the fixed tables; 100000 is far past them.
  for (const size_t count : {size_t{257}, size_t{100000}}) {
    SCOPED_TRACE(count);
    ProductRecord r = Named();
    r.SetFiles(FilesOf(count));
    r.SetShortcuts(ShortcutsOf(count));
    r.SetRegValues(ValuesOf(count));
    // Files leave the fixed table entirely, while shortcuts and values fill it to 256 and keep the
    // rest in the extension.
    EXPECT_EQ(r.config.FileCount(), 0) << "readers of the fixed record alone find no file";
    EXPECT_EQ(r.config.ShortcutCount(), 256);
    EXPECT_EQ(r.config.RegValueCount(), 256);
    const ProductRecord back = ReadProductRecord(FrameProductRecord(r));
    ASSERT_EQ(back.FileCount(), count);
    ASSERT_EQ(back.ShortcutCount(), count);
    ASSERT_EQ(back.RegValueCount(), count);
    // Checks the first entry, the last fixed slot (255), the first entry beyond it (256) and the
    // last entry.
    for (const size_t i : {size_t{0}, size_t{255}, size_t{256}, count - 1}) {
      EXPECT_EQ(back.File(i), FilesOf(count)[i]);
      EXPECT_EQ(back.Shortcut(i).caption, "s" + std::to_string(i));
      EXPECT_EQ(back.RegValue(i).valueName, "v" + std::to_string(i));
    }
    // With 3-byte files the payload of count * 3 bytes ends exactly at the last file, e.g. 257
    // files end at 771.
    EXPECT_TRUE(FindRecordProblems(back, count * 3).empty());
  }
}

// 3 << 30 is 3221225472, above INT32_MAX (2147483647), so neither the first file's size nor the
// second's offset fits a 31-bit field.
TEST(ProductRecord, OffsetsAndSizesBeyond31BitsMoveTheFilesToTheExtension) {
  ProductRecord r = Named();
  r.SetFiles({{"\\a", 0, 1, 0, int64_t{3} << 30}, {"\\b", 0, 1, int64_t{3} << 30, 5}});
  EXPECT_TRUE(r.FilesInExtension());
  const ProductRecord back = ReadProductRecord(FrameProductRecord(r));
  EXPECT_EQ(back.File(1).offset, int64_t{3} << 30);
  // The second file ends at (3 << 30) + 5; a payload one byte shorter leaves it past the end.
  EXPECT_TRUE(FindRecordProblems(back, (uint64_t{3} << 30) + 5).empty());
  EXPECT_FALSE(FindRecordProblems(back, (uint64_t{3} << 30) + 4).empty());

  // The appended payload must also survive the frame and read back equal.
  r.SetAppendedPayload(AppendedPayload{PayloadCodec::kZstd, 123, (uint64_t{3} << 30) + 5, {1, 2, 3}});
  EXPECT_EQ(ReadProductRecord(FrameProductRecord(r)).appendedPayload(), r.appendedPayload());
}

// A framed record whose extension holds `blocks`, beside a fixed record
// whose counts are set by `counts`.
std::vector<uint8_t> WithBlocks(const std::vector<std::pair<ExtensionTag, std::vector<uint8_t>>>& blocks,
                                const std::function<void(SetupConfig&)>& counts = {}) {
  // Starts from the named record so the only damage is in the blocks given; `counts` adjusts the
  // fixed counts that some blocks must agree with.
  SetupConfig c = Named().config;
  if (counts) counts(c);
  RecordExtension extension;
  for (const auto& [tag, data] : blocks) extension.Set(tag, data);
  return FrameRecord(c, WriteExtension(extension));
}

// Writes the count independently of the entries, so a test can declare more entries than it
// writes.
std::vector<uint8_t> Table(uint32_t count, const std::function<void(ByteWriter&)>& entries) {
  ByteWriter out;
  out.U32(count);
  entries(out);
  return out.Take();
}

// One file entry: the path as text, two single bytes, then 64-bit offset and size, so sizes past
// 2^63 - 1 can be written.
void OneFile(ByteWriter& out, const std::string& path, uint64_t offset, uint64_t size) {
  out.Text(path);
  out.U8(0);
  out.U8(1);
  out.U64(offset);
  out.U64(size);
}

TEST(ProductRecord, DamagedExtensionBlocksAreRefusedWithAMessage) {
  // Fixes both fixed tables at 256 so a more-shortcuts block is allowed and its damage is reached.
  const auto full = [](SetupConfig& c) {
    c.SetInt(field::kShortcutCount, 256);
    c.SetInt(field::kRegValueCount, 256);
  };
  // One whole entry; the cases below cut or extend it to damage it.
  std::vector<uint8_t> soundFiles = Table(1, [](ByteWriter& o) { OneFile(o, "\\a", 0, 1); });
  const std::vector<uint8_t> twoFiles = Table(2, [](ByteWriter& o) {
    OneFile(o, "\\a", 0, 1);
    OneFile(o, "\\b", 1, 1);
  });
  // Drops the last three bytes of the second entry's size.
  std::vector<uint8_t> cut(twoFiles.begin(), twoFiles.end() - 3);
  std::vector<uint8_t> trailing = soundFiles;
  trailing.push_back(0);
  const struct {
    const char* name;
    std::vector<uint8_t> framed;
    const char* message;
  } cases[] = {
      {"a file table cut short", WithBlocks({{extension_tag::kFiles, cut}}), "ends in the middle of an entry"},
      {"bytes after the last file", WithBlocks({{extension_tag::kFiles, trailing}}), "has bytes after its last entry"},
      {"a count that lies", WithBlocks({{extension_tag::kFiles, Table(0xFFFFFFFF, [](ByteWriter&) {})}}),
       "declares more entries than it holds"},
      {"a text longer than its field",
       WithBlocks({{extension_tag::kFiles, Table(1, [](ByteWriter& o) { OneFile(o, std::string(129, 'a'), 0, 1); })}}),
       "longer than 128 bytes"},
      {"a size above 2^63 - 1",
       WithBlocks({{extension_tag::kFiles, Table(1, [](ByteWriter& o) { OneFile(o, "\\a", 0, uint64_t{1} << 63); })}}),
       "above 2^63 - 1"},
      {"files in both tables",
       WithBlocks({{extension_tag::kFiles, soundFiles}}, [](SetupConfig& c) { c.SetInt(field::kFileCount, 1); }),
       "FileCount is 1 beside the extension's block FILE"},
      {"more shortcuts beside a fixed table not full", WithBlocks({{extension_tag::kMoreShortcuts, Table(0, [](ByteWriter&) {})}}),
       "ShortcutCount is 0"},
      {"more values beside a fixed table not full", WithBlocks({{extension_tag::kMoreValues, Table(0, [](ByteWriter&) {})}}),
       "RegValueCount is 0"},
      {"a shortcut table cut short", WithBlocks({{extension_tag::kMoreShortcuts, Table(1, [](ByteWriter& o) {
                                     // The entry stops after its caption, an int and one byte, so
                                     // the table ends inside it.
                                     o.Text("a long caption");
                                     o.I32(0);
                                     o.U8(1);
                                   })}}, full),
       "ends in the middle of an entry"},
      {"a payload place of the wrong length", WithBlocks({{extension_tag::kAppendedPayload, {0, 1, 2}}}), "3 bytes, not 49"},
      {"a payload of an unknown codec", WithBlocks({{extension_tag::kAppendedPayload, std::vector<uint8_t>(49, 7)}}),
       "unknown codec (7)"},
  };
  // Each damaged block must be refused with its own message, and every message must begin with
  // "Damaged record".
  for (const auto& c : cases) {
    try {
      (void)ReadProductRecord(c.framed);
      ADD_FAILURE() << c.name << ": read";
    } catch (const Error& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.name << ": " << e.what();
      EXPECT_EQ(std::string(e.what()).rfind("Damaged record", 0), 0u) << c.name << ": " << e.what();
    }
  }
}

}  // namespace
}  // namespace setup
