#pragma once
// The record as a framed block ("SETUPINI", "G_ls.cx"): its one reader and
// its one writer. Every program that takes a record from bytes reads it
// here, so that a block one of them accepts, all accept.
//
// The block inflates to N bytes, N from its size field. The first 207160
// are the SetupConfig; a block of fewer fills only the start of it (the
// rest reads as zero). What a block holds after byte 207160 is the record's
// extension: readers that know only the fixed record never look at it, and
// a later format may place data there (more table entries, say).
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "package/setup_config.h"

namespace setup {

// The most a record block may inflate to, the extension included. A block
// that declares more is refused before anything is inflated.
inline constexpr size_t kMaxRecordBlockSize = 64 * 1024 * 1024;

struct Record {
  SetupConfig config;
  // N: below 207160 when the block holds only the start of the record.
  size_t inflatedSize = 0;
  // The inflated bytes after the first 207160, as stored; empty for a block
  // of 207160 bytes or fewer.
  std::vector<uint8_t> extension;
};

// Reads a framed record block: exactly the N bytes it declares, the first
// 207160 into `config`, the rest into `extension`. Throws setup::Error for
// a block shorter than its 4-byte size field, an N above
// kMaxRecordBlockSize, damaged zlib data, or a stream that ends before N
// bytes come out (a declared size larger than the stream holds); a stream
// that holds more yields its first N bytes. Memory grows with the bytes
// that come out, never with the size declared alone.
Record ReadRecord(std::span<const uint8_t> framed);

// The framed block of a record: its 207160 bytes, then `extension`, as one
// zlib stream at level 9. Throws setup::Error when the two together exceed
// kMaxRecordBlockSize. Defined apart from the reader (record_framing.cpp),
// so that the programs that only read records link no compressor.
std::vector<uint8_t> FrameRecord(const SetupConfig& config, std::span<const uint8_t> extension = {});

}  // namespace setup
