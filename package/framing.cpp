#include "package/framing.h"

#define ZSTD_STATIC_LINKING_ONLY  // the buffer-less decoder
#include <zlib.h>
#include <zstd.h>

#include <algorithm>
#include <limits>
#include <new>
#include <string>

#include "base/bytes.h"
#include "base/error.h"

namespace setup {
namespace {

constexpr size_t kSizeField = 4;
// Deflate cannot compress better than about 1032:1, and zstd no better than
// one block of 128 KiB from a 3-byte block header, so a size beyond these
// bounds can only belong to damaged data; it is refused before allocating.
constexpr uint64_t kZlibMaxRatio = 1032;
constexpr uint64_t kZstdMaxRatio = ZSTD_BLOCKSIZE_MAX / 3 + 1;
constexpr uint64_t kRatioSlack = 64 * 1024;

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

// The same for zstd's decoder.
struct ZstdDecoder {
  ZSTD_DCtx* d = ZSTD_createDCtx();
  ZstdDecoder() {
    if (d == nullptr) throw Error("Out of memory: the zstd decoder cannot be made");
  }
  ZstdDecoder(const ZstdDecoder&) = delete;
  ZstdDecoder& operator=(const ZstdDecoder&) = delete;
  ~ZstdDecoder() { ZSTD_freeDCtx(d); }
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

bool IsZstdFrame(std::span<const uint8_t> input) {
  return input.size() >= sizeof kZstdFrameMagic &&
         std::equal(std::begin(kZstdFrameMagic), std::end(kZstdFrameMagic), input.begin());
}

// Decodes the zstd frame `input` into the first `wanted` bytes, block by
// block straight into the buffer, which is the decoder's window too: no
// window of its own, no copy. A frame that does not say it holds exactly
// N bytes (it holds more, or does not say) gets the room of one block
// beyond N, so that a block that crosses N decodes in place too. When the frame ends right at N, its checksum (if
// it has one) is checked too: it costs nothing more, and it catches damage
// in stored stretches, which decode without complaint.
ByteBuffer DecodeZstd(std::span<const uint8_t> input, uint32_t wanted) {
  if (wanted > input.size() * kZstdMaxRatio + kRatioSlack) throw Error(ReadError(0, wanted));
  const unsigned long long content = ZSTD_getFrameContentSize(input.data(), input.size());
  const bool known = content != ZSTD_CONTENTSIZE_UNKNOWN && content != ZSTD_CONTENTSIZE_ERROR;
  // The decoder holds a frame to the size it names, so one that names fewer
  // than N bytes can only end early.
  if (known && content < wanted) throw Error(ReadError(content, wanted));
  const bool fits = known && content == wanted;
  const size_t spare = fits ? 0 : ZSTD_BLOCKSIZE_MAX;
  ByteBuffer out = Allocate(wanted, spare);
  const size_t room = out.size() + spare;  // allocated, so it does not overflow

  ZstdDecoder decoder;
  auto check = [](size_t rc) {
    if (ZSTD_isError(rc)) throw Error(std::string("Decompression error: ") + ZSTD_getErrorName(rc));
    return rc;
  };
  check(ZSTD_decompressBegin(decoder.d));
  size_t produced = 0, consumed = 0;
  auto step = [&] {
    const size_t next = ZSTD_nextSrcSizeToDecompress(decoder.d);
    if (next == 0 || next > input.size() - consumed) throw Error(ReadError(std::min<size_t>(produced, wanted), wanted));
    produced += check(ZSTD_decompressContinue(decoder.d, out.data() + produced, room - produced,
                                              input.data() + consumed, next));
    consumed += next;
  };
  while (produced < wanted) step();
  if (produced == wanted && ZSTD_nextInputType(decoder.d) == ZSTDnit_checksum) step();
  return out;
}

}  // namespace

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

bool HoldsZstdFrame(std::span<const uint8_t> framed) {
  return framed.size() > kSizeField && IsZstdFrame(framed.subspan(kSizeField));
}

ByteBuffer DecodeFramed(std::span<const uint8_t> framed) {
  const uint32_t wanted = SizeField(framed);
  const auto body = framed.subspan(kSizeField);
  return IsZstdFrame(body) ? DecodeZstd(body, wanted) : InflateFramed(framed);
}

std::vector<uint8_t> FrameBody(uint64_t inflatedSize, std::span<const uint8_t> body) {
  if (inflatedSize > std::numeric_limits<uint32_t>::max()) throw Error("A package block holds at most 4 GiB");
  std::vector<uint8_t> out(kSizeField);
  out.reserve(kSizeField + body.size());
  WriteInt32LE(out, 0, static_cast<int32_t>(static_cast<uint32_t>(inflatedSize)));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

std::vector<uint8_t> DeflateFramed(std::span<const uint8_t> data) {
  if (data.size() > std::numeric_limits<uint32_t>::max()) throw Error("A package block holds at most 4 GiB");
  uLongf bound = compressBound(static_cast<uLong>(data.size()));
  std::vector<uint8_t> body(bound);
  const int rc = compress2(body.data(), &bound, data.data(), static_cast<uLong>(data.size()), 9);
  if (rc != Z_OK) throw Error("Compression failed (zlib error " + std::to_string(rc) + ")");
  return FrameBody(data.size(), std::span(body).first(bound));
}

}  // namespace setup
