#pragma once
// A record block as the programs read it: the fixed record (ReadRecord,
// package/record.h), then its extension (ReadExtension,
// package/record_extension.h) and the content of each of its blocks.
// Start-up, the uninstaller, mksetup --inspect and the fuzz target read a
// record here, so that a record one accepts, all accept; mksetup writes one
// here.
#include <cstdint>
#include <span>
#include <vector>

#include "package/brand.h"
#include "package/record.h"

namespace setup {

struct ProductRecord {
  Record record;  // the fixed record, and the extension's bytes as stored
  Brand brand;    // from the block "BRND"; the default brand without it
};

// Throws setup::Error as ReadRecord does, and "Damaged record: ..." for an
// extension or a block in it that does not read.
ProductRecord ReadProductRecord(std::span<const uint8_t> framed);

// The framed block of `config` with `brand`: its 207160 bytes alone when
// the brand is the default one (the record as it was before brands), else
// followed by an extension that holds the brand.
std::vector<uint8_t> FrameProductRecord(const SetupConfig& config, const Brand& brand);

}  // namespace setup
