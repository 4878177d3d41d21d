#include "package/framing.h"

#include <zlib.h>

#include <algorithm>
#include <limits>
#include <new>
#include <string>

#include "base/bytes.h"
#include "base/error.h"
#include "package/framing_parts.h"

namespace setup {
namespace {

// Deflate cannot compress better than about 1032:1, so a size beyond that
// can only belong to damaged data; it is refused before allocating.
constexpr uint64_t kZlibMaxRatio = 1032;

// Releases the inflater on every path.
struct Inflater {
  z_stream z{};
  Inflater() {
    if (inflateInit(&z) != Z_OK) throw Error("Decompression error: zlib cannot be initialised");
  }
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;
  ~Inflater() { inflateEnd(&z); }
};

}  // namespace

namespace framing {

std::string ReadError(size_t got, size_t wanted) {
  return "Read error: the package data ends after " + std::to_string(got) + " of " +
         std::to_string(wanted) + " bytes";
}

uint32_t SizeField(std::span<const uint8_t> framed) {
  if (framed.size() < kSizeField) {
    throw Error("Read error: the package data is shorter than its 4-byte size field");
  }
  return ReadUInt32LE(framed, 0);
}

ByteBuffer Allocate(uint32_t wanted, size_t spare) {
  try {
    return ByteBuffer(wanted, spare);
  } catch (const std::bad_alloc&) {
    throw Error("Out of memory: the package needs " + std::to_string(wanted) + " bytes");
  }
}

ByteBuffer Inflate(std::span<const uint8_t> input, uint32_t wanted) {
  if (wanted > input.size() * kZlibMaxRatio + kRatioSlack) throw Error(ReadError(0, wanted));
  ByteBuffer out = Allocate(wanted, 0);
  if (wanted == 0) return out;

  Inflater inflater;
  z_stream& z = inflater.z;
  z.next_out = out.data();
  z.avail_out = wanted;  // N fits in uInt: it came from 32 bits
  size_t consumed = 0;
  for (;;) {
    if (z.avail_in == 0 && consumed < input.size()) {
      const size_t chunk = std::min<size_t>(input.size() - consumed, std::numeric_limits<uInt>::max());
      z.next_in = const_cast<Bytef*>(input.data() + consumed);
      z.avail_in = static_cast<uInt>(chunk);
      consumed += chunk;
    }
    const int rc = inflate(&z, Z_NO_FLUSH);
    // Once N bytes are out, the first N bytes are all we take. A stream that
    // ends there has had its Adler-32 checked in the same call: when that
    // failed, the N bytes are damaged.
    if (z.avail_out == 0 && rc != Z_DATA_ERROR) break;
    if (rc == Z_OK) continue;
    if (rc == Z_STREAM_END || (rc == Z_BUF_ERROR && consumed == input.size())) {
      throw Error(ReadError(wanted - z.avail_out, wanted));
    }
    if (rc != Z_BUF_ERROR) {
      throw Error(std::string("Decompression error: ") + (z.msg ? z.msg : "damaged zlib data"));
    }
  }
  return out;
}

}  // namespace framing

using framing::kSizeField;

ByteBuffer::ByteBuffer(size_t size, size_t spare) : size_(size) {
  if (spare > std::numeric_limits<size_t>::max() - size) throw std::bad_alloc();
  data_.reset(new uint8_t[size + spare == 0 ? 1 : size + spare]);
}

ByteBuffer InflateFramed(std::span<const uint8_t> framed) {
  const uint32_t wanted = framing::SizeField(framed);
  return framing::Inflate(framed.subspan(kSizeField), wanted);
}

}  // namespace setup
