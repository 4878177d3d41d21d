/*
 * Reads and writes the 4-byte little-endian size field that comes before a framed block's body;
 * the body is copied unchanged.
 */
#include "package/framing.h"

#include <limits>

#include "base/bytes.h"
#include "base/error.h"

namespace setup {

uint32_t ReadSizeField(std::span<const uint8_t> framed) {
  if (framed.size() < kSizeField) {
    throw Error("Read error: the package data is shorter than its 4-byte size field");
  }
  return ReadUInt32LE(framed, 0);
}

std::vector<uint8_t> FrameBody(uint64_t decodedSize, std::span<const uint8_t> body) {
  if (decodedSize > std::numeric_limits<uint32_t>::max()) throw Error("A package block holds at most 4 GiB");
  std::vector<uint8_t> out(kSizeField);
  out.reserve(kSizeField + body.size());
  // Casting through uint32 and then int32 keeps the bit pattern, so a size such as 3000000000 is
  // written as the same four bytes.
  WriteInt32LE(out, 0, static_cast<int32_t>(static_cast<uint32_t>(decodedSize)));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

}  // namespace setup
