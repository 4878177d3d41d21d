// The payload's zstd frame; see framing.h. Apart from framing.cpp, so that
// a program that only inflates links no zstd decoder.
#include "package/framing.h"

#define ZSTD_STATIC_LINKING_ONLY  // the buffer-less decoder
#include <zstd.h>

#include <algorithm>
#include <string>

#include "base/error.h"
#include "package/framing_parts.h"

namespace setup {
namespace {

using framing::kSizeField;

// zstd compresses no better than one block of 128 KiB from a 3-byte block
// header, so a size beyond that can only belong to damaged data; it is
// refused before allocating.
constexpr uint64_t kZstdMaxRatio = ZSTD_BLOCKSIZE_MAX / 3 + 1;

// Releases zstd's decoder on every path.
struct ZstdDecoder {
  ZSTD_DCtx* d = ZSTD_createDCtx();
  ZstdDecoder() {
    if (d == nullptr) throw Error("Out of memory: the zstd decoder cannot be made");
  }
  ZstdDecoder(const ZstdDecoder&) = delete;
  ZstdDecoder& operator=(const ZstdDecoder&) = delete;
  ~ZstdDecoder() { ZSTD_freeDCtx(d); }
};

bool IsZstdFrame(std::span<const uint8_t> input) {
  return input.size() >= sizeof kZstdFrameMagic &&
         std::equal(std::begin(kZstdFrameMagic), std::end(kZstdFrameMagic), input.begin());
}

// Decodes the zstd frame `input` into the first `wanted` bytes, block by
// block straight into the buffer, which is the decoder's window too: no
// window of its own, no copy. A frame that does not say it holds exactly
// N bytes (it holds more, or does not say) gets the room of one block
// beyond N, so that a block that crosses N decodes in place too. When the
// frame ends right at N, its checksum (if it has one) is checked too: it
// costs nothing more, and it catches damage in stored stretches, which
// decode without complaint.
ByteBuffer DecodeZstd(std::span<const uint8_t> input, uint32_t wanted) {
  if (wanted > input.size() * kZstdMaxRatio + framing::kRatioSlack) throw Error(framing::ReadError(0, wanted));
  const unsigned long long content = ZSTD_getFrameContentSize(input.data(), input.size());
  const bool known = content != ZSTD_CONTENTSIZE_UNKNOWN && content != ZSTD_CONTENTSIZE_ERROR;
  // The decoder holds a frame to the size it names, so one that names fewer
  // than N bytes can only end early.
  if (known && content < wanted) throw Error(framing::ReadError(content, wanted));
  const bool fits = known && content == wanted;
  const size_t spare = fits ? 0 : ZSTD_BLOCKSIZE_MAX;
  ByteBuffer out = framing::Allocate(wanted, spare);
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
    if (next == 0 || next > input.size() - consumed) {
      throw Error(framing::ReadError(std::min<size_t>(produced, wanted), wanted));
    }
    produced += check(ZSTD_decompressContinue(decoder.d, out.data() + produced, room - produced,
                                              input.data() + consumed, next));
    consumed += next;
  };
  while (produced < wanted) step();
  if (produced == wanted && ZSTD_nextInputType(decoder.d) == ZSTDnit_checksum) step();
  return out;
}

}  // namespace

bool HoldsZstdFrame(std::span<const uint8_t> framed) {
  return framed.size() > kSizeField && IsZstdFrame(framed.subspan(kSizeField));
}

ByteBuffer DecodeFramed(std::span<const uint8_t> framed) {
  const uint32_t wanted = framing::SizeField(framed);
  const auto body = framed.subspan(kSizeField);
  return IsZstdFrame(body) ? DecodeZstd(body, wanted) : InflateFramed(framed);
}

}  // namespace setup
