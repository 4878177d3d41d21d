#pragma once
// The payload a framed SETUPPACK block carries, decoded whole through the
// installer's own stream (package/payload.h), for the tests and the
// benchmark that compare its bytes. Header-only, for every tier.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "package/payload.h"

namespace testing_support {

// Reads the payload in pieces, so that memory grows with the bytes that
// come out, not with a size the block declares; then checks the stream's
// end as start-up does (PayloadStream::VerifyEnd). Throws setup::Error as
// the stream does.
inline std::vector<uint8_t> DecodedPayload(std::span<const uint8_t> framed) {
  const setup::Payload payload = setup::FramedPayload(std::make_shared<setup::MemoryBytes>(framed));
  setup::PayloadStream stream(payload);
  std::vector<uint8_t> bytes;
  while (stream.position() < stream.size()) {
    const size_t at = bytes.size();
    bytes.resize(at + static_cast<size_t>(std::min<uint64_t>(stream.size() - stream.position(), 1024 * 1024)));
    stream.Read(std::span(bytes).subspan(at));
  }
  stream.VerifyEnd();
  return bytes;
}

}  // namespace testing_support
