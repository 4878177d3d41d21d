// The payload as a framed SETUPPACK block (a size field, then a zlib
// stream or a zstd frame), read through the stream that start-up and the
// engine read: checked in one pass; read in two pieces, rewound and read
// again, it gives the same sum.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "fuzz/fuzz_target.h"
#include "package/checksum.h"
#include "package/payload.h"

using namespace setup;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Refusable([&] {
    const Payload payload = FramedPayload(std::make_shared<MemoryBytes>(std::span(data, size)));
    // A size that lies only makes the fuzzer slow.
    if (payload.size > 1024 * 1024) return;
    const uint32_t sum = CheckPayload(payload);
    PayloadStream again(payload);
    std::vector<uint8_t> piece(static_cast<size_t>(payload.size / 2));
    again.Read(piece);
    const uint32_t first = ByteSum(piece);
    again.Rewind();
    again.Skip(piece.size());
    std::vector<uint8_t> rest(static_cast<size_t>(payload.size - piece.size()));
    again.Read(rest);
    fuzz::Expect(first + ByteSum(rest) == sum);  // a read after CheckPayload's never fails
  });
  return 0;
}
