/*
 * Turns the "PAYL" block's content into bytes and back: one codec byte, the stored size and the
 * decoded size as 64-bit values, then the 32-byte digest, written and read in that same order.
 */
#include "package/appended_payload.h"

#include <algorithm>
#include <limits>
#include <string>

#include "base/byte_stream.h"
#include "base/error.h"

namespace setup {
namespace {

// 1 + 8 + 8 + 32 = 49 bytes: the only content length ReadAppendedPayload accepts.
constexpr size_t kAppendedPayloadSize = 1 + 8 + 8 + 32;

}  // namespace

std::vector<uint8_t> WriteAppendedPayload(const AppendedPayload& payload) {
  ByteWriter out;
  out.U8(static_cast<uint8_t>(payload.codec));
  out.U64(payload.storedSize);
  out.U64(payload.size);
  out.Bytes(payload.digest);
  return out.Take();
}

AppendedPayload ReadAppendedPayload(std::span<const uint8_t> content) {
  if (content.size() != kAppendedPayloadSize) {
    throw Error("Damaged record: the description of the payload after the program is " +
                std::to_string(content.size()) + " bytes, not " + std::to_string(kAppendedPayloadSize));
  }
  ByteReader in(content);
  AppendedPayload payload;
  const uint8_t codec = in.U8();
  // The byte is checked against the known codecs before it is kept as a PayloadCodec, so a
  // returned payload never holds an unknown codec.
  if (FindCodec(static_cast<PayloadCodec>(codec)) == nullptr) {
    throw Error("Damaged record: the payload after the program has an unknown codec (" + std::to_string(codec) + ")");
  }
  payload.codec = static_cast<PayloadCodec>(codec);
  payload.storedSize = in.U64();
  payload.size = in.U64();
  const auto digest = in.Bytes(payload.digest.size());
  std::copy(digest.begin(), digest.end(), payload.digest.begin());
  // Both sizes must fit a signed 64-bit value: 2^63 - 1 passes, 2^63 is refused.
  constexpr uint64_t kLargest = std::numeric_limits<int64_t>::max();
  if (payload.storedSize > kLargest || payload.size > kLargest) {
    throw Error("Damaged record: the payload after the program declares a size above 2^63 - 1");
  }
  return payload;
}

}  // namespace setup
