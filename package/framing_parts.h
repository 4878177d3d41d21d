#pragma once
// What the framing's two files share: framing.cpp (the size field, zlib)
// and framing_zstd.cpp (zstd), kept apart so that a program that only
// inflates (the uninstaller) links no zstd decoder. For package/ alone.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "package/framing.h"

namespace setup::framing {

inline constexpr size_t kSizeField = 4;
// Room above a decoder's best ratio before a size counts as damaged data.
inline constexpr uint64_t kRatioSlack = 64 * 1024;

// The message for data that ends after `got` of `wanted` bytes.
std::string ReadError(size_t got, size_t wanted);
// The size field of a framed block. Throws setup::Error for a block
// shorter than 4 bytes.
uint32_t SizeField(std::span<const uint8_t> framed);
// A buffer of `wanted` bytes and `spare` beyond; throws setup::Error when
// there is no memory for it.
ByteBuffer Allocate(uint32_t wanted, size_t spare);

}  // namespace setup::framing
