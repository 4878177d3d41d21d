#pragma once
// The framing of both package resources ("SETUPINI", "SETUPPACK") and of
// "G_ls.cx": a 32-bit little-endian size N, then the body that decodes to
// (at least) N bytes. The record's body is always one zlib stream, as other
// programs read it; the payload's is of any of its codecs
// (package/payload_codec.h), told apart by its first bytes. Both are read
// through the payload's stream (package/payload.h).
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace setup {

// The size field's bytes, before the body.
inline constexpr size_t kSizeField = 4;

// N, from the size field of a framed block. Throws setup::Error for a
// block shorter than its size field.
uint32_t ReadSizeField(std::span<const uint8_t> framed);

// The one writer of the framing: the 4-byte size of the decoded data,
// then `body`, the stored form that decodes to it. Throws setup::Error for
// a size beyond 4 GiB.
std::vector<uint8_t> FrameBody(uint64_t decodedSize, std::span<const uint8_t> body);

// Frames `data`: its size, then a zlib stream at level 9 (header 78 DA),
// as the record is framed. Defined with the package's building
// (package_builder.cpp), so that the programs that only read packages link
// no deflater.
std::vector<uint8_t> DeflateFramed(std::span<const uint8_t> data);

}  // namespace setup
