// The one choice of a decoder by codec, and the stored bytes' own.
#include "package/payload_codec.h"

#include <algorithm>
#include <string>

#include "base/error.h"

namespace setup {
namespace {

class StoredDecoder final : public PayloadDecoder {
 public:
  Step Decode(std::span<const uint8_t> in, std::span<uint8_t> out) override {
    const size_t n = std::min(in.size(), out.size());
    std::copy_n(in.begin(), n, out.begin());
    // Ends only on an empty input, which the stream hands over once the body is used up; a 10-byte
    // body read into 4-byte outputs takes 4, 4, then 2.
    return {n, n, in.empty()};
  }
};

}  // namespace

// The size is not needed to copy bytes.
std::unique_ptr<PayloadDecoder> MakeStoredDecoder(uint64_t) { return std::make_unique<StoredDecoder>(); }

std::unique_ptr<PayloadDecoder> MakeDecoder(PayloadCodec codec, uint64_t size) {
  switch (codec) {
    case PayloadCodec::kZlib: return MakeZlibDecoder(size);
    case PayloadCodec::kZstd: return MakeZstdDecoder(size);
    case PayloadCodec::kStored: return MakeStoredDecoder(size);
  }
  // Reached only for a PayloadCodec value the switch does not list.
  throw Error("Decompression error: the payload's codec " + std::to_string(static_cast<int>(codec)) + " is not known");
}

}  // namespace setup
