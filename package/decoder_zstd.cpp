// The zstd codec's decoder: one zstd frame, decoded piece by piece with a
// window of at most 2^kMaxZstdWindowLog bytes.
#include <zstd.h>
#include <zstd_errors.h>

#include <string>

#include "base/error.h"
#include "package/payload_codec.h"

namespace setup {
namespace {

class ZstdDecoder final : public PayloadDecoder {
 public:
  explicit ZstdDecoder(uint64_t size) : size_(size), d_(ZSTD_createDCtx()) {
    if (d_ == nullptr) throw Error("Out of memory: the zstd decoder cannot be made");
    ZSTD_DCtx_setParameter(d_, ZSTD_d_windowLogMax, kMaxZstdWindowLog);
  }
  ZstdDecoder(const ZstdDecoder&) = delete;
  ZstdDecoder& operator=(const ZstdDecoder&) = delete;
  ~ZstdDecoder() override { ZSTD_freeDCtx(d_); }

  Step Decode(std::span<const uint8_t> in, std::span<uint8_t> out) override {
    if (first_) {
      first_ = false;
      // A frame that says it holds fewer bytes than the payload can only
      // end early; one that says nothing, or more, is read as far as needed.
      const unsigned long long content = ZSTD_getFrameContentSize(in.data(), in.size());
      if (content != ZSTD_CONTENTSIZE_UNKNOWN && content != ZSTD_CONTENTSIZE_ERROR && content < size_) {
        throw Error(EndsEarlyError(content, size_));
      }
    }
    ZSTD_inBuffer input{in.data(), in.size(), 0};
    ZSTD_outBuffer output{out.data(), out.size(), 0};
    const size_t rc = ZSTD_decompressStream(d_, &output, &input);
    if (ZSTD_isError(rc)) Fail(rc);
    return {input.pos, output.pos, rc == 0};
  }

 private:
  [[noreturn]] static void Fail(size_t rc) {
    if (ZSTD_getErrorCode(rc) == ZSTD_error_frameParameter_windowTooLarge) {
      throw Error("Decompression error: the payload's zstd frame needs a window larger than " +
                  std::to_string((uint64_t{1} << kMaxZstdWindowLog) >> 20) + " MiB");
    }
    throw Error(std::string("Decompression error: ") + ZSTD_getErrorName(rc));
  }

  uint64_t size_;
  ZSTD_DCtx* d_;
  bool first_ = true;
};

}  // namespace

std::unique_ptr<PayloadDecoder> MakeZstdDecoder(uint64_t size) { return std::make_unique<ZstdDecoder>(size); }

}  // namespace setup
