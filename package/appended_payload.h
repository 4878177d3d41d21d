#pragma once
// The record's "PAYL" block: where a payload that lies after the
// installer's image is, how it is coded and the digest that binds it to
// the record (package/payload.h reads the payload itself). Apart from the
// payload's reader, so that a program that reads records but no payload
// (the uninstaller) links no decoder.
#include <cstdint>
#include <span>
#include <vector>

#include "package/payload_codec.h"
#include "package/sha256.h"

namespace setup {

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
// content of another length, a codec no record names (not in kCodecs) or
// a size above 2^63 - 1.
std::vector<uint8_t> WriteAppendedPayload(const AppendedPayload& payload);
AppendedPayload ReadAppendedPayload(std::span<const uint8_t> content);

}  // namespace setup
