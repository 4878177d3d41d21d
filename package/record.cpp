#include "package/record.h"

#include <algorithm>
#include <string>

#include "base/error.h"
#include "package/framing.h"

namespace setup {
namespace {

// The extension grows by at most this much ahead of the bytes that came out.
constexpr size_t kExtensionPiece = 1024 * 1024;

std::string Limit() { return std::to_string(kMaxRecordBlockSize); }

}  // namespace

Record ReadRecord(std::span<const uint8_t> framed) {
  FramedInflater inflater(framed);
  if (inflater.size() > kMaxRecordBlockSize) {
    throw Error("Read error: the record declares " + std::to_string(inflater.size()) + " bytes; a record holds at most " +
                Limit());
  }
  Record record;
  record.inflatedSize = inflater.size();
  inflater.Read(record.config.bytes().first(std::min<size_t>(inflater.size(), kConfigSize)));
  while (inflater.left() > 0) {
    const size_t at = record.extension.size();
    record.extension.resize(at + std::min<size_t>(inflater.left(), kExtensionPiece));
    inflater.Read(std::span(record.extension).subspan(at));
  }
  return record;
}

}  // namespace setup
