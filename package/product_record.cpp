/*
 * Keeps a ProductRecord's tables across the fixed SetupConfig and its extension blocks, and turns
 * those blocks into bytes and back. A table block is a 32-bit count followed by entries.
 * TableReader checks each count against the bytes left, each text length and each 64-bit size, and
 * Finish demands that every byte is used. ReadProductRecord copies the fixed record, parses the
 * extension and, for each tag present, requires the fixed count its writer leaves.
 * ProductRecordExtension writes only the blocks that are set or non-empty. The accessors index the
 * fixed table first and continue into the extension, so callers see one sequence.
 */
#include "package/product_record.h"

#include <algorithm>
#include <limits>
#include <string>

#include "base/byte_stream.h"
#include "base/error.h"
#include "package/record.h"

namespace setup {
namespace {

constexpr size_t kTextCapacity = 128;
constexpr size_t kFixedEntries = static_cast<size_t>(kTableCapacity);

[[noreturn]] void Damaged(const std::string& what) { throw Error("Damaged record: " + what); }

// ---- the content of the three tables' blocks --------------------------------
// Each: a 32-bit count, then the entries; texts as ByteWriter::Text writes
// them (a 32-bit length, at most 128, then the GBK bytes).

class TableReader {
 public:
  TableReader(std::span<const uint8_t> bytes, ExtensionTag tag) : in_(bytes), tag_(tag) {}

  // The count, checked against the bytes left: every entry takes at least
  // `smallestEntry` bytes, so a count that lies allocates nothing.
  size_t Count(size_t smallestEntry) {
    const uint32_t count = in_.U32();
    // Dividing rather than multiplying cannot overflow. With 100 bytes left and 22-byte entries, a
    // count of 5 fails because 5 > 100 / 22 = 4. The vector is therefore never sized beyond what
    // the bytes could hold.
    if (in_.failed() || count > in_.left() / smallestEntry) Fail("declares more entries than it holds");
    return count;
  }
  std::string Text() {
    const std::string text = in_.Text();
    if (text.size() > kTextCapacity) Fail("holds a text longer than 128 bytes");
    return text;
  }
  int64_t Size() {
    const uint64_t value = in_.U64();
    // A larger value would turn negative once cast to int64_t.
    if (value > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) Fail("holds an offset or size above 2^63 - 1");
    return static_cast<int64_t>(value);
  }
  ByteReader& in() { return in_; }
  // Every byte read, none past the end.
  void Finish() {
    // A read past the end shows here once, rather than after every field.
    if (in_.failed()) Fail("ends in the middle of an entry");
    if (!in_.done()) Fail("has bytes after its last entry");
  }
  [[noreturn]] void Fail(const std::string& what) { Damaged("the extension's block " + TagName(tag_) + " " + what); }

 private:
  ByteReader in_;
  ExtensionTag tag_;
};

// Smallest entries: four empty texts' lengths and the fixed fields.
constexpr size_t kSmallestFile = 4 + 1 + 1 + 8 + 8;
// Caption length 4, fileIndex 4, place 1 and arguments length 4, 13 bytes; the next line's 19 adds
// up the same way for a value entry.
constexpr size_t kSmallestShortcut = 4 + 4 + 1 + 4;
constexpr size_t kSmallestValue = 4 + 1 + 4 + 1 + 1 + 4 + 4;

// The field order must match ReadFiles exactly. The unsigned casts are lossless because SetFiles
// refuses negative offsets and sizes.
std::vector<uint8_t> WriteFiles(const std::vector<ProductFile>& files) {
  ByteWriter out;
  out.U32(static_cast<uint32_t>(files.size()));
  for (const ProductFile& f : files) {
    out.Text(f.relPath);
    out.U8(f.reserved);
    out.U8(f.entryFlag);
    out.U64(static_cast<uint64_t>(f.offset));
    out.U64(static_cast<uint64_t>(f.size));
  }
  return out.Take();
}

std::vector<ProductFile> ReadFiles(std::span<const uint8_t> bytes) {
  TableReader r(bytes, extension_tag::kFiles);
  // The vector is sized from the checked count and then filled in place; a short read leaves
  // defaults that Finish rejects.
  std::vector<ProductFile> files(r.Count(kSmallestFile));
  for (ProductFile& f : files) {
    f.relPath = r.Text();
    f.reserved = r.in().U8();
    f.entryFlag = r.in().U8();
    f.offset = r.Size();
    f.size = r.Size();
  }
  r.Finish();
  return files;
}

std::vector<uint8_t> WriteShortcuts(const std::vector<SetupShortcutEntry>& shortcuts) {
  ByteWriter out;
  out.U32(static_cast<uint32_t>(shortcuts.size()));
  for (const SetupShortcutEntry& s : shortcuts) {
    out.Text(s.caption);
    out.I32(s.fileIndex);
    out.U8(s.place);
    out.Text(s.arguments);
  }
  return out.Take();
}

std::vector<SetupShortcutEntry> ReadShortcuts(std::span<const uint8_t> bytes) {
  TableReader r(bytes, extension_tag::kMoreShortcuts);
  std::vector<SetupShortcutEntry> shortcuts(r.Count(kSmallestShortcut));
  for (SetupShortcutEntry& s : shortcuts) {
    s.caption = r.Text();
    s.fileIndex = r.in().I32();
    s.place = r.in().U8();
    s.arguments = r.Text();
  }
  r.Finish();
  return shortcuts;
}

std::vector<uint8_t> WriteValues(const std::vector<SetupRegValueEntry>& values) {
  ByteWriter out;
  out.U32(static_cast<uint32_t>(values.size()));
  for (const SetupRegValueEntry& v : values) {
    out.Text(v.valueName);
    out.U8(v.useCurrentUser);
    out.Text(v.keyPath);
    out.U8(v.kind);
    out.U8(v.boolValue);
    out.Text(v.stringValue);
    out.I32(v.intValue);
  }
  return out.Take();
}

std::vector<SetupRegValueEntry> ReadValues(std::span<const uint8_t> bytes) {
  TableReader r(bytes, extension_tag::kMoreValues);
  std::vector<SetupRegValueEntry> values(r.Count(kSmallestValue));
  for (SetupRegValueEntry& v : values) {
    v.valueName = r.Text();
    v.useCurrentUser = r.in().U8();
    v.keyPath = r.Text();
    v.kind = r.in().U8();
    v.boolValue = r.in().U8();
    v.stringValue = r.Text();
    v.intValue = r.in().I32();
  }
  r.Finish();
  return values;
}

// The fixed table's count that must stand beside an extension's block.
void RequireFixedCount(const char* name, int32_t count, int32_t wanted, ExtensionTag tag) {
  if (count != wanted) {
    Damaged(std::string(name) + " is " + std::to_string(count) + " beside the extension's block " + TagName(tag) +
            ", not " + std::to_string(wanted));
  }
}

// The fixed table's signed 32-bit fields hold 0 to 2147483647, so a 3 GiB file forces the
// extension.
bool FitsFixedField(int64_t value) { return value >= 0 && value <= std::numeric_limits<int32_t>::max(); }

}  // namespace

size_t ProductRecord::FileCount() const {
  // Once files_ is set, the extension's list is the whole table and the fixed one is not
  // consulted.
  return files_ ? files_->size() : static_cast<size_t>(EntriesInUse(config.FileCount()));
}

ProductFile ProductRecord::File(size_t index) const {
  if (files_) return files_->at(index);
  // Both paths throw std::out_of_range for an index past the end: the extension's through at(),
  // the fixed one here.
  if (index >= FileCount()) throw std::out_of_range("file index out of range");
  const SetupFileEntry e = config.File(static_cast<int>(index));
  return {e.relPath, e.reserved, e.entryFlag, e.offset, e.size};
}

size_t ProductRecord::ShortcutCount() const {
  return static_cast<size_t>(EntriesInUse(config.ShortcutCount())) + moreShortcuts_.size();
}

SetupShortcutEntry ProductRecord::Shortcut(size_t index) const {
  const size_t fixed = static_cast<size_t>(EntriesInUse(config.ShortcutCount()));
  // With 256 fixed entries, index 300 reads moreShortcuts_[44].
  return index < fixed ? config.Shortcut(static_cast<int>(index)) : moreShortcuts_.at(index - fixed);
}

size_t ProductRecord::RegValueCount() const {
  return static_cast<size_t>(EntriesInUse(config.RegValueCount())) + moreValues_.size();
}

SetupRegValueEntry ProductRecord::RegValue(size_t index) const {
  const size_t fixed = static_cast<size_t>(EntriesInUse(config.RegValueCount()));
  return index < fixed ? config.RegValue(static_cast<int>(index)) : moreValues_.at(index - fixed);
}

bool ProductRecord::UsesExtension() const {
  // Any one of these makes the record carry an extension block.
  return !brand.empty() || files_ || !moreShortcuts_.empty() || !moreValues_.empty() || appended_;
}

void ProductRecord::SetFiles(std::vector<ProductFile> files) {
  for (const ProductFile& f : files) {
    // All files are checked before anything is written, so a rejected call leaves the record
    // unchanged.
    if (f.offset < 0 || f.size < 0) throw Error("A file's offset and size cannot be negative");
  }
  const bool fits = files.size() <= kFixedEntries && std::all_of(files.begin(), files.end(), [](const ProductFile& f) {
                      return FitsFixedField(f.offset) && FitsFixedField(f.size);
                    });
  if (fits) {
    for (size_t i = 0; i < files.size(); ++i) {
      const ProductFile& f = files[i];
      config.SetFile(static_cast<int>(i), {f.relPath, f.reserved, f.entryFlag, static_cast<int32_t>(f.offset),
                                           static_cast<int32_t>(f.size)});
    }
    config.SetInt(field::kFileCount, static_cast<int32_t>(files.size()));
    // Clearing files_ makes FileCount read the fixed table again and drops any "FILE" block.
    files_.reset();
    return;
  }
  // A reader of the fixed record alone finds no file there.
  std::fill_n(config.bytes().begin() + field::kFiles, field::kFileCount + 4 - field::kFiles, uint8_t{0});
  files_ = std::move(files);
}

void ProductRecord::SetShortcuts(std::vector<SetupShortcutEntry> shortcuts) {
  // 300 shortcuts put 256 in the fixed table with ShortcutCount 256, the count "LNKS" must stand
  // beside, and 44 in moreShortcuts_. With 256 or fewer, moreShortcuts_ is empty and no block is
  // written.
  const size_t fixed = std::min(shortcuts.size(), kFixedEntries);
  for (size_t i = 0; i < fixed; ++i) config.SetShortcut(static_cast<int>(i), shortcuts[i]);
  config.SetInt(field::kShortcutCount, static_cast<int32_t>(fixed));
  moreShortcuts_.assign(shortcuts.begin() + static_cast<ptrdiff_t>(fixed), shortcuts.end());
}

void ProductRecord::SetRegValues(std::vector<SetupRegValueEntry> values) {
  const size_t fixed = std::min(values.size(), kFixedEntries);
  for (size_t i = 0; i < fixed; ++i) config.SetRegValue(static_cast<int>(i), values[i]);
  config.SetInt(field::kRegValueCount, static_cast<int32_t>(fixed));
  moreValues_.assign(values.begin() + static_cast<ptrdiff_t>(fixed), values.end());
}

// Inflates the framed block first, then parses it as the other overload does.
ProductRecord ReadProductRecord(std::span<const uint8_t> framed) { return ReadProductRecord(ReadRecord(framed)); }

ProductRecord ReadProductRecord(Record block) {
  ProductRecord record;
  record.config = block.config;
  record.blockSize = block.inflatedSize;
  const RecordExtension extension = ReadExtension(block.extension);
  // Swapping with an empty vector releases the raw extension's memory before the tables are parsed
  // into their own vectors.
  std::vector<uint8_t>().swap(block.extension);
  const SetupConfig& c = record.config;
  if (const auto* brand = extension.Find(extension_tag::kBrand)) record.brand = ReadBrand(*brand);
  if (const auto* files = extension.Find(extension_tag::kFiles)) {
    // Each tag's fixed count is checked before its block is read, so a mismatch fails without
    // parsing the block.
    RequireFixedCount("FileCount", c.FileCount(), 0, extension_tag::kFiles);
    record.files_ = ReadFiles(*files);
  }
  if (const auto* shortcuts = extension.Find(extension_tag::kMoreShortcuts)) {
    RequireFixedCount("ShortcutCount", c.ShortcutCount(), kTableCapacity, extension_tag::kMoreShortcuts);
    record.moreShortcuts_ = ReadShortcuts(*shortcuts);
  }
  if (const auto* values = extension.Find(extension_tag::kMoreValues)) {
    RequireFixedCount("RegValueCount", c.RegValueCount(), kTableCapacity, extension_tag::kMoreValues);
    record.moreValues_ = ReadValues(*values);
  }
  if (const auto* payload = extension.Find(extension_tag::kAppendedPayload)) {
    record.appended_ = ReadAppendedPayload(*payload);
  }
  return record;
}

// Each block is set only when it has content, so a record with none yields an empty extension and
// its block is the fixed record alone.
std::vector<uint8_t> ProductRecordExtension(const ProductRecord& record) {
  RecordExtension extension;
  if (!record.brand.empty()) extension.Set(extension_tag::kBrand, WriteBrand(record.brand));
  if (record.files_) extension.Set(extension_tag::kFiles, WriteFiles(*record.files_));
  if (!record.moreShortcuts_.empty()) extension.Set(extension_tag::kMoreShortcuts, WriteShortcuts(record.moreShortcuts_));
  if (!record.moreValues_.empty()) extension.Set(extension_tag::kMoreValues, WriteValues(record.moreValues_));
  if (record.appended_) extension.Set(extension_tag::kAppendedPayload, WriteAppendedPayload(*record.appended_));
  return WriteExtension(extension);
}

}  // namespace setup
