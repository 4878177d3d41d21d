#pragma once
// The record's "PAYL" block: where a payload that lies after the
// installer's image is, how it is coded and the digest that binds it to
// the record (package/payload.h reads the payload itself). Apart from the
// payload's reader, so that a program that reads records but no payload
// (the uninstaller) links no decoder.
#include <cstdint>
#include <span>
#include <vector>

#include "package/sha256.h"

namespace setup {

// kStored: the bytes as they are, for a payload already decoded in memory
// (tests); no record names it.
enum class PayloadCodec : uint8_t { kZlib = 0, kZstd = 1, kStored = 2 };

// "PAYL": a payload that lies after the installer's image.
struct AppendedPayload {
  PayloadCodec codec = PayloadCodec::kZlib;
  uint64_t storedSize = 0;  // the body's bytes in the file
  uint64_t size = 0;        // the payload's bytes, decoded
  Sha256Digest digest{};    // of the body as stored
  bool operator==(const AppendedPayload&) const = default;
};

// PAYL's content: codec (u8), stored size (u64), size (u64), digest (32
// bytes). ReadAppendedPayload throws setup::Error (a damaged record) for
// content of another length, an unknown codec or a size above 2^63 - 1.
std::vector<uint8_t> WriteAppendedPayload(const AppendedPayload& payload);
AppendedPayload ReadAppendedPayload(std::span<const uint8_t> content);

}  // namespace setup
