#pragma once
// Compressing the payload on every core, with output that is the same bytes
// whatever the number of cores: one encoder a codec (package/payload_codec.h
// lists them): zlib in independent blocks, each primed with the 32 KiB
// before it, joined into one zlib stream; or one zstd frame from zstd's
// multi-threaded mode. The input streams in and the output streams out, so
// memory does not grow with the payload.
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "package/payload_codec.h"

namespace setup {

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
// `sink`, in `codec`: one zlib stream at level 9 (header 78 DA), its blocks
// of kZlibBlockSize compressed on the threads asked for, its Adler-32 that
// of the whole input; or one zstd frame at level 20 with a 64 MiB window
// and long-distance matching, in jobs of 64 MiB each primed with the
// 16 MiB before it (what `zstd --ultra -20 --long=26 -B64MiB
// --zstd=ovlog=7` writes), with the content size and a checksum in the
// frame. Holds a few blocks per thread of the input (zlib) or zstd's jobs
// and window (at these settings, several hundred MiB), never the whole
// payload. Throws setup::Error for a compressor that fails, a codec it has
// no encoder for (kStored), and whatever `feed` or `sink` throw.
void CompressStream(uint64_t size, const PayloadFeed& feed, PayloadCodec codec, const ByteSink& sink,
                    const CompressOptions& options = {});

// The same of bytes in memory, for tests: the body CompressStream writes.
std::vector<uint8_t> CompressBody(std::span<const uint8_t> data, PayloadCodec codec, const CompressOptions& options = {});

}  // namespace setup
