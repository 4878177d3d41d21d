#pragma once
// Compressing the payload on every core, with output that is the same bytes
// whatever the number of cores: zlib in independent blocks, each primed
// with the 32 KiB before it, joined into one zlib stream; or one zstd frame
// from zstd's multi-threaded mode. The input streams in and the output
// streams out, so memory does not grow with the payload.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "package/framing.h"

namespace setup {

// How the payload is compressed. SETUPINI is always zlib.
enum class Compression { kZlib, kZstd };

// The word a description uses for it ("zlib", "zstd"), and back; nothing
// for a word that names no compression.
std::string_view CompressionName(Compression compression);
std::optional<Compression> CompressionNamed(std::string_view name);

// The zlib stream's blocks: each is compressed on its own, primed with the
// 32 KiB before it. Fixed, so that the output does not depend on the number
// of threads.
inline constexpr size_t kZlibBlockSize = 256 * 1024;

struct CompressOptions {
  // Threads to compress on; 0: one for each core this process may use.
  unsigned threads = 0;
  // Told the number of input bytes compressed so far, now and then, on the
  // calling thread.
  std::function<void(uint64_t done)> progress;
};

// The threads that `threads` asks for (0: the cores this process may use).
unsigned ThreadCount(unsigned threads);

// The payload's bytes, in order: fills `out` wholly. Throws setup::Error.
using PayloadFeed = std::function<void(std::span<uint8_t> out)>;
// Where the compressed bytes go, in order, piece by piece.
using ByteSink = std::function<void(std::span<const uint8_t> bytes)>;

// The body of a payload of `size` bytes that `feed` gives, in pieces, to
// `sink`: one zlib stream at level 9 (ZlibStreamInBlocks) or one zstd
// frame (ZstdFrame). Holds a few blocks per thread of the input (zlib) or
// zstd's jobs and window (at these settings, several hundred MiB), never
// the whole payload. Throws setup::Error for a compressor that fails and
// whatever `feed` or `sink` throw.
void CompressStream(uint64_t size, const PayloadFeed& feed, Compression compression, const ByteSink& sink,
                    const CompressOptions& options = {});

// The framed payload: the 32-bit little-endian size of `data`, then one zlib
// stream at level 9 (header 78 DA) or one zstd frame at level 20 with a
// 64 MiB window and long-distance matching, in jobs of 64 MiB each primed
// with the 16 MiB before it (what `zstd --ultra -20 --long=26 -B64MiB
// --zstd=ovlog=7` writes), with the content size and a checksum in the frame.
// Throws setup::Error for more than 4 GiB or a compressor that fails.
std::vector<uint8_t> CompressFramed(std::span<const uint8_t> data, Compression compression,
                                    const CompressOptions& options = {});

// One zlib stream at level 9 (78 DA) of `data`, compressed in blocks of
// kZlibBlockSize on `options.threads` threads; its Adler-32 is that of the
// whole input.
std::vector<uint8_t> ZlibStreamInBlocks(std::span<const uint8_t> data, const CompressOptions& options = {});

// One zstd frame of `data`, as CompressFramed describes it.
std::vector<uint8_t> ZstdFrame(std::span<const uint8_t> data, const CompressOptions& options = {});

}  // namespace setup
