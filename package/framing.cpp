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
namespace framing {
namespace {

// Deflate cannot compress better than about 1032:1, so a size beyond that
// can only belong to damaged data; it is refused before allocating.
constexpr uint64_t kZlibMaxRatio = 1032;

}  // namespace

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

}  // namespace framing

using framing::Allocate;
using framing::Inflater;
using framing::kRatioSlack;
using framing::kSizeField;
using framing::kZlibMaxRatio;
using framing::ReadError;
using framing::SizeField;

ByteBuffer::ByteBuffer(size_t size, size_t spare) : size_(size) {
  if (spare > std::numeric_limits<size_t>::max() - size) throw std::bad_alloc();
  data_.reset(new uint8_t[size + spare == 0 ? 1 : size + spare]);
}

struct FramedInflater::Stream : Inflater {};

FramedInflater::FramedInflater(std::span<const uint8_t> framed)
    : input_(framed.subspan(std::min(framed.size(), kSizeField))), size_(SizeField(framed)), left_(size_) {
  if (size_ > input_.size() * kZlibMaxRatio + kRatioSlack) throw Error(ReadError(0, size_));
  stream_ = std::make_unique<Stream>();
}

FramedInflater::~FramedInflater() = default;

void FramedInflater::Read(std::span<uint8_t> out) {
  if (out.size() > left_) throw Error("Read error: more bytes asked of the package data than it declares");
  if (out.empty()) return;
  z_stream& z = stream_->z;
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());  // at most N, which came from 32 bits
  const uint32_t before = size_ - left_;
  for (;;) {
    if (z.avail_in == 0 && consumed_ < input_.size()) {
      const size_t chunk = std::min<size_t>(input_.size() - consumed_, std::numeric_limits<uInt>::max());
      z.next_in = const_cast<Bytef*>(input_.data() + consumed_);
      z.avail_in = static_cast<uInt>(chunk);
      consumed_ += chunk;
    }
    const int rc = inflate(&z, Z_NO_FLUSH);
    // Once the piece is out, it is all we take. A stream that ends at N has
    // had its Adler-32 checked in the same call: when that failed, the N
    // bytes are damaged.
    if (z.avail_out == 0 && rc != Z_DATA_ERROR) break;
    if (rc == Z_OK) continue;
    if (rc == Z_STREAM_END || (rc == Z_BUF_ERROR && consumed_ == input_.size())) {
      throw Error(ReadError(before + (out.size() - z.avail_out), size_));
    }
    if (rc != Z_BUF_ERROR) {
      throw Error(std::string("Decompression error: ") + (z.msg ? z.msg : "damaged zlib data"));
    }
  }
  left_ -= static_cast<uint32_t>(out.size());
}

ByteBuffer InflateFramed(std::span<const uint8_t> framed) {
  FramedInflater inflater(framed);
  ByteBuffer out = Allocate(inflater.size(), 0);
  inflater.Read({out.data(), out.size()});
  return out;
}

std::vector<uint8_t> FrameBody(uint64_t inflatedSize, std::span<const uint8_t> body) {
  if (inflatedSize > std::numeric_limits<uint32_t>::max()) throw Error("A package block holds at most 4 GiB");
  std::vector<uint8_t> out(kSizeField);
  out.reserve(kSizeField + body.size());
  WriteInt32LE(out, 0, static_cast<int32_t>(static_cast<uint32_t>(inflatedSize)));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

}  // namespace setup
