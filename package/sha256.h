#pragma once
// SHA-256 (FIPS 180-4), piece by piece: what binds a payload that lies
// outside the installer's mapped image to the record inside it.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace setup {

using Sha256Digest = std::array<uint8_t, 32>;

class Sha256 {
 public:
  Sha256();
  void Add(std::span<const uint8_t> bytes);
  // The digest of everything added; the hasher is not used again after it.
  Sha256Digest Finish();

 private:
  void Compress(const uint8_t* block);

  std::array<uint32_t, 8> state_;
  std::array<uint8_t, 64> pending_{};
  size_t pendingSize_ = 0;
  uint64_t total_ = 0;
};

// The digest of `bytes` in one go.
Sha256Digest Sha256Of(std::span<const uint8_t> bytes);

}  // namespace setup
