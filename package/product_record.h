#pragma once
// The product's record as every program reads it: the fixed record
// (SetupConfig: texts, PackChecksum, InstallFolder, tables of 256) with
// what its extension adds (package/record_extension.h). Start-up, the
// engine, the uninstaller, mksetup and the fuzz target read the entries
// here, through FileCount()/File(i) and the like, never from the fixed
// tables themselves, so that all of them see every entry of a product of
// any size the same way.
//
// The vendor's brand (block "BRND") is read and written with it, its
// content owned by package/brand.h.
//
// The extension's tags owned here (tools/mksetup/README.md shows their
// layout):
//   "FILE"  every file entry, with 64-bit offsets and sizes, when there are
//           more than 256 or one does not fit the fixed table's 32 bits;
//           the fixed FileCount is then 0.
//   "LNKS"  the shortcuts after the fixed table's 256 (ShortcutCount 256).
//   "REGV"  the extra values after the fixed table's 256 (RegValueCount 256).
//   "PAYL"  where the payload lies when it is not the SETUPPACK resource:
//           after the installer's image (package/appended_payload.h).
// A product that needs none of them has no extension: its record block is
// the fixed record alone, byte for byte as the fixed format has it.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "package/brand.h"
#include "package/appended_payload.h"
#include "package/record.h"
#include "package/record_extension.h"
#include "package/setup_config.h"

namespace setup {

// One file of the payload: the stretch of `size` bytes at `offset`. Read
// from the fixed table, the two are its signed 32-bit fields (a negative
// one only in a damaged record); from the extension, at most 2^63 - 1.
struct ProductFile {
  std::string relPath;  // begins with a backslash, e.g. "\Readme.txt"
  uint8_t reserved = 0;
  uint8_t entryFlag = 1;
  int64_t offset = 0;
  int64_t size = 0;
  bool operator==(const ProductFile&) const = default;
};

class ProductRecord {
 public:
  ProductRecord() = default;
  // The fixed record alone, as a record block without an extension reads
  // (and so as tests and crafted packages give it), with a brand.
  ProductRecord(const SetupConfig& fixed, Brand vendorBrand = {})  // NOLINT: implicit on purpose
      : config(fixed), brand(std::move(vendorBrand)) {}

  // The fixed record. Its texts, PackChecksum and InstallFolder are read
  // and written there; its tables are read through the functions below.
  SetupConfig config;
  // The bytes the record block declares (below 207160 when it holds only
  // the start of the fixed record, whose rest then reads as zero).
  size_t blockSize = kConfigSize;
  // From the block "BRND"; the default brand without it.
  Brand brand;

  // The entries in use, in table order: the fixed table's (a count of 0 or
  // less is none, one above 256 counts as 256) or the extension's.
  size_t FileCount() const;
  ProductFile File(size_t index) const;  // index below FileCount()
  size_t ShortcutCount() const;
  SetupShortcutEntry Shortcut(size_t index) const;
  size_t RegValueCount() const;
  SetupRegValueEntry RegValue(size_t index) const;

  // Where the payload lies when it is not SETUPPACK; nothing for SETUPPACK.
  const std::optional<AppendedPayload>& appendedPayload() const { return appended_; }
  // Whether the file table is the extension's.
  bool FilesInExtension() const { return files_.has_value(); }
  bool UsesExtension() const;

  // The writers' side. SetFiles puts the entries into the fixed table
  // (FileCount, the entries, the rest of the table left as it is) when
  // there are at most 256 and every Offset and Size fits 31 bits, else
  // into the extension, the fixed table zero. SetShortcuts and
  // SetRegValues fill the fixed table first and the extension with the
  // rest. Throws setup::Error for a negative offset or size.
  void SetFiles(std::vector<ProductFile> files);
  void SetShortcuts(std::vector<SetupShortcutEntry> shortcuts);
  void SetRegValues(std::vector<SetupRegValueEntry> values);
  void SetAppendedPayload(std::optional<AppendedPayload> payload) { appended_ = payload; }

 private:
  friend ProductRecord ReadProductRecord(Record block);
  friend std::vector<uint8_t> ProductRecordExtension(const ProductRecord& record);

  std::optional<std::vector<ProductFile>> files_;   // "FILE": every file entry
  std::vector<SetupShortcutEntry> moreShortcuts_;   // "LNKS"
  std::vector<SetupRegValueEntry> moreValues_;      // "REGV"
  std::optional<AppendedPayload> appended_;         // "PAYL"
};

// Reads a framed record block (ReadRecord, package/record.h) and its
// extension: the one reader of a record, for every program. Throws
// setup::Error for a block that does not read (ReadRecord's errors), an
// extension that does not (ReadExtension's), and, as a damaged record,
// a block of these tags whose content does not hold together: one that
// ends early or has bytes left over, a text longer than its field (128
// bytes), an offset or size above 2^63 - 1, an unknown codec, or the fixed
// table's count not as its extension needs it (FileCount 0 beside "FILE",
// 256 beside "LNKS" and "REGV"). Memory grows with the bytes read, never
// with a count declared alone.
ProductRecord ReadProductRecord(std::span<const uint8_t> framed);
// The same for a block already inflated (ReadRecord): its extension's
// errors alone.
ProductRecord ReadProductRecord(Record block);

// The framed record block: the fixed record, then the extension with the
// blocks the record needs (none: the fixed record's bytes alone, as the
// record was before extensions; the brand first when there is one).
// Throws setup::Error when the record exceeds kMaxRecordBlockSize.
// Defined beside FrameRecord (record_framing.cpp), so that the programs
// that only read records link no compressor.
std::vector<uint8_t> FrameProductRecord(const ProductRecord& record);

// The extension's bytes of FrameProductRecord's block (empty for none).
std::vector<uint8_t> ProductRecordExtension(const ProductRecord& record);

}  // namespace setup
