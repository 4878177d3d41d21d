// The zlib codec's decoder: one zlib stream (RFC 1950), inflated piece by
// piece. The record is always zlib, so its reader links this one alone.
#include <zlib.h>

#include <algorithm>
#include <limits>
#include <string>

#include "base/error.h"
#include "package/payload_codec.h"

namespace setup {
namespace {

class ZlibDecoder final : public PayloadDecoder {
 public:
  ZlibDecoder() {
    if (inflateInit(&z_) != Z_OK) throw Error("Decompression error: zlib cannot be initialised");
  }
  ZlibDecoder(const ZlibDecoder&) = delete;
  ZlibDecoder& operator=(const ZlibDecoder&) = delete;
  ~ZlibDecoder() override { inflateEnd(&z_); }

  Step Decode(std::span<const uint8_t> in, std::span<uint8_t> out) override {
    constexpr size_t kMost = std::numeric_limits<uInt>::max();
    const size_t offered = std::min(in.size(), kMost), room = std::min(out.size(), kMost);
    z_.next_in = const_cast<Bytef*>(in.data());
    z_.avail_in = static_cast<uInt>(offered);
    z_.next_out = out.data();
    z_.avail_out = static_cast<uInt>(room);
    // A stream that ends here has had its Adler-32 checked in this call:
    // when that failed, the bytes it gave are damaged.
    const int rc = inflate(&z_, Z_NO_FLUSH);
    if (rc == Z_DATA_ERROR || rc == Z_NEED_DICT || rc == Z_MEM_ERROR || rc == Z_STREAM_ERROR) {
      throw Error(std::string("Decompression error: ") + (z_.msg ? z_.msg : "damaged zlib data"));
    }
    return {offered - z_.avail_in, room - z_.avail_out, rc == Z_STREAM_END};
  }

 private:
  z_stream z_{};
};

}  // namespace

std::unique_ptr<PayloadDecoder> MakeZlibDecoder(uint64_t) { return std::make_unique<ZlibDecoder>(); }

}  // namespace setup
