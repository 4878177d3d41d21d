// The writers of a record block, apart from its readers: only the
// builders link them, and with them zlib's compressor.
#include <string>

#include "base/error.h"
#include "package/framing.h"
#include "package/product_record.h"
#include "package/record.h"

namespace setup {

std::vector<uint8_t> FrameRecord(const SetupConfig& config, std::span<const uint8_t> extension) {
  if (extension.empty()) return DeflateFramed(config.bytes());
  if (extension.size() > kMaxRecordBlockSize - kConfigSize) {
    throw Error("A record holds at most " + std::to_string(kMaxRecordBlockSize) +
                " bytes, its extension included, not " + std::to_string(kConfigSize + extension.size()));
  }
  std::vector<uint8_t> block(config.bytes().begin(), config.bytes().end());
  block.insert(block.end(), extension.begin(), extension.end());
  return DeflateFramed(block);
}

std::vector<uint8_t> FrameProductRecord(const ProductRecord& record) {
  return FrameRecord(record.config, ProductRecordExtension(record));
}

}  // namespace setup
