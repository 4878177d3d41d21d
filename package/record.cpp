#include "package/record.h"

#include <algorithm>
#include <memory>
#include <string>

#include "base/error.h"
#include "package/framing.h"
#include "package/payload.h"

namespace setup {
namespace {

// The extension grows by at most this much ahead of the bytes that came out.
constexpr size_t kExtensionPiece = 1024 * 1024;

std::string Limit() { return std::to_string(kMaxRecordBlockSize); }

}  // namespace

Record ReadRecord(std::span<const uint8_t> framed) {
  const uint32_t size = ReadSizeField(framed);
  if (size > kMaxRecordBlockSize) {
    throw Error("Read error: the record declares " + std::to_string(size) + " bytes; a record holds at most " + Limit());
  }
  // The body is zlib whatever its first bytes say: read by the zlib decoder
  // alone, which is all a program that reads records but no payload links.
  const Payload block{std::make_shared<MemoryBytes>(framed.subspan(kSizeField)), PayloadCodec::kZlib, size, std::nullopt};
  PayloadStream stream(block, [](PayloadCodec, uint64_t n) { return MakeZlibDecoder(n); });
  Record record;
  record.inflatedSize = size;
  stream.Read(record.config.bytes().first(std::min<size_t>(size, kConfigSize)));
  while (stream.position() < stream.size()) {
    const size_t at = record.extension.size();
    record.extension.resize(at + static_cast<size_t>(std::min<uint64_t>(stream.size() - stream.position(), kExtensionPiece)));
    stream.Read(std::span(record.extension).subspan(at));
  }
  return record;
}

}  // namespace setup
