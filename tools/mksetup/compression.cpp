#include "tools/mksetup/compression.h"

#include <zlib.h>
// For ZSTD_getFrameProgression, which the shared library exports too; its
// structure has stayed the same since zstd 1.3.
#define ZSTD_STATIC_LINKING_ONLY
#include <zstd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "base/error.h"
#include "package/payload_codec.h"
#include "tools/mksetup/host.h"

namespace setup {
namespace {

constexpr size_t kDeflateWindow = 32 * 1024;
constexpr uint8_t kZlibHeader[2] = {0x78, 0xDA};  // deflate, 32 KiB window, level 9
// zlib ends a deflate block only when its buffer of 16 K symbols is full,
// which for input that compresses well can be a few hundred KiB of mixed
// content under one set of Huffman codes. So the input goes to zlib in
// pieces of kSplit bytes, and a block ends before a piece whose bytes would
// take kCutBits fewer with codes of their own than with the block's (about
// what a new block's code tables cost). On the files of a real product this
// makes the stream about 1 % smaller.
constexpr size_t kSplit = 8 * 1024;
constexpr double kCutBits = 2048;

// zstd at level 20 with the largest window an installer's streaming
// decoder holds (64 MiB), as `zstd --ultra -20 --long=26` takes them. On the
// 115 MB peer payload, level 22 writes 0.3 % less in 1.2 times level 20's
// time and three times its memory (1.4 GiB for two workers); level 19
// another 0.5 % more in 0.8 times the time (bench/pack-peers.sh).
constexpr int kZstdLevel = 20;
constexpr int kZstdWindowLog = kMaxZstdWindowLog;
// The input is cut into jobs of this size, each compressed by a worker of
// its own and primed with the 2^(windowLog - 9 + overlapLog) bytes before
// it (16 MiB). Fixed, so that the frame is the same bytes on any number of
// cores. zstd's own choice at these settings (jobs of 4 windows, 256 MiB) leaves
// one worker busy on a product of a few hundred MiB; 64 MiB jobs cost a
// product of 120 MB under 1 % in size (bench/pack-peers.sh).
constexpr int kZstdJobSize = 64 << 20;
constexpr int kZstdOverlapLog = 7;
// A worker at these settings takes about 250 MiB; a 32-bit process has
// 4 GiB at most (mksetup.exe for i686), so it runs no more than three.
constexpr unsigned kZstdWorkersIn32Bits = 3;
// Input handed to zstd at a time, so that progress can be told meanwhile.
constexpr size_t kZstdFeed = 1024 * 1024;

using ByteCounts = std::array<uint32_t, 256>;

// Bits to code bytes of these counts with codes fitted to them.
double CodedBits(const ByteCounts& counts) {
  double total = 0;
  for (const uint32_t c : counts) total += c;
  double bits = 0;
  for (const uint32_t c : counts) {
    if (c) bits -= c * std::log2(c / total);
  }
  return bits;
}

// How many bits fewer the bytes counted in `a` and in `b` take with codes of
// their own than together.
double CodedApartGain(const ByteCounts& a, const ByteCounts& b) {
  ByteCounts both;
  for (size_t c = 0; c < 256; ++c) both[c] = a[c] + b[c];
  return CodedBits(both) - CodedBits(a) - CodedBits(b);
}

// A raw deflater at level 9, used for one block after another.
class BlockDeflater {
 public:
  BlockDeflater() {
    if (deflateInit2(&z_, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
      throw Error("Compression failed: zlib cannot be initialised");
    }
  }
  BlockDeflater(const BlockDeflater&) = delete;
  BlockDeflater& operator=(const BlockDeflater&) = delete;
  ~BlockDeflater() { deflateEnd(&z_); }

  // `block` as deflate blocks that end on a byte boundary, the last one
  // marked final when `last`; matches may reach into `primer`, the input
  // just before the block.
  std::vector<uint8_t> Compress(std::span<const uint8_t> primer, std::span<const uint8_t> block, bool last) {
    deflateReset(&z_);
    if (!primer.empty() && deflateSetDictionary(&z_, primer.data(), static_cast<uInt>(primer.size())) != Z_OK) {
      throw Error("Compression failed: zlib refuses the preceding bytes");
    }
    // Each piece may add a few bytes to the bound: the end of a deflate
    // block, and after the last an empty stored block.
    std::vector<uint8_t> out(deflateBound(&z_, static_cast<uLong>(block.size())) + 8 * (block.size() / kSplit) + 16);
    ByteCounts blockCounts{};
    size_t at = 0;
    do {
      const size_t piece = std::min(kSplit, block.size() - at);
      ByteCounts pieceCounts{};
      for (size_t i = at; i < at + piece; ++i) ++pieceCounts[block[i]];
      if (at > 0 && CodedApartGain(blockCounts, pieceCounts) > kCutBits) {
        Deflate(out, Z_BLOCK);
        blockCounts = {};
      }
      for (size_t c = 0; c < 256; ++c) blockCounts[c] += pieceCounts[c];
      z_.next_in = const_cast<Bytef*>(block.data() + at);
      z_.avail_in = static_cast<uInt>(piece);
      at += piece;
      Deflate(out, at < block.size() ? Z_NO_FLUSH : last ? Z_FINISH : Z_SYNC_FLUSH);
    } while (at < block.size());
    out.resize(z_.total_out);
    return out;
  }

 private:
  // Runs deflate with `flush` until it has taken all input and written all
  // it owes, growing `out` when it runs out of room.
  void Deflate(std::vector<uint8_t>& out, int flush) {
    for (;;) {
      z_.next_out = out.data() + z_.total_out;
      z_.avail_out = static_cast<uInt>(out.size() - z_.total_out);
      const int rc = deflate(&z_, flush);
      if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) {
        throw Error("Compression failed (zlib error " + std::to_string(rc) + ")");
      }
      const bool done = flush == Z_FINISH ? rc == Z_STREAM_END : (z_.avail_in == 0 && z_.avail_out != 0);
      if (done) return;
      out.resize(out.size() * 2);
    }
  }

  z_stream z_{};
};

// Runs `prepare(i)`, then `work(i)`, then `collect(i)` for i = 0 .. count-1:
// prepare and collect on the calling thread, each in order, work on
// `threads` threads; at most `depth` items are between their prepare and
// their collect, so item i may use slot i % depth. The first error of any
// of them is thrown once every thread has ended.
void RunPipeline(size_t count, unsigned threads, size_t depth, const std::function<void(size_t)>& prepare,
                 const std::function<void(size_t)>& work, const std::function<void(size_t)>& collect) {
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<size_t> queue;
  std::vector<char> done(count, 0);
  bool stop = false;
  std::exception_ptr failure;
  const auto fail = [&](std::exception_ptr error) {
    std::lock_guard lock(mutex);
    if (!failure) failure = error;
    stop = true;
    changed.notify_all();
  };

  std::vector<std::thread> pool;
  try {
    for (unsigned t = 0; t < std::max(1u, threads); ++t) {
      pool.emplace_back([&] {
        for (;;) {
          size_t i;
          {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return stop || !queue.empty(); });
            if (stop) return;
            i = queue.front();
            queue.pop_front();
          }
          try {
            work(i);
          } catch (...) {
            fail(std::current_exception());
            return;
          }
          std::lock_guard lock(mutex);
          done[i] = 1;
          changed.notify_all();
        }
      });
    }
    size_t prepared = 0;
    for (size_t collected = 0; collected < count; ++collected) {
      for (; prepared < count && prepared - collected < depth; ++prepared) {
        prepare(prepared);
        std::lock_guard lock(mutex);
        queue.push_back(prepared);
        changed.notify_all();
      }
      {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return done[collected] || failure; });
        if (failure) break;
      }
      collect(collected);
    }
  } catch (...) {
    fail(std::current_exception());
  }
  {
    std::lock_guard lock(mutex);
    stop = true;
    changed.notify_all();
  }
  for (std::thread& t : pool) t.join();
  if (failure) std::rethrow_exception(failure);
}

void CheckZstd(size_t rc, const char* what) {
  if (ZSTD_isError(rc)) throw Error(std::string("Compression failed: zstd ") + what + ": " + ZSTD_getErrorName(rc));
}

struct FreeZstd {
  void operator()(ZSTD_CCtx* c) const { ZSTD_freeCCtx(c); }
};

}  // namespace

unsigned ThreadCount(unsigned threads) { return threads != 0 ? threads : UsableCores(); }

namespace {

// A block of the zlib stream: the 32 KiB before it, then its own bytes.
struct ZlibSlot {
  std::vector<uint8_t> input;
  size_t primed = 0;
  std::vector<uint8_t> output;
  uLong adler = 0;
  std::span<const uint8_t> Block() const { return std::span(input).subspan(primed); }
};

void ZlibStream(uint64_t size, const PayloadFeed& feed, const ByteSink& sink, const CompressOptions& options) {
  const uint64_t count = std::max<uint64_t>(1, (size + kZlibBlockSize - 1) / kZlibBlockSize);
  if (count > std::numeric_limits<size_t>::max()) throw Error("The payload is too large to compress here");
  const unsigned threads = static_cast<unsigned>(std::min<uint64_t>(ThreadCount(options.threads), count));
  std::vector<ZlibSlot> slots(2 * size_t{threads} + 1);
  std::vector<uint8_t> window;  // the last 32 KiB fed

  sink(kZlibHeader);
  uLong adler = adler32(0, nullptr, 0);
  // Deflaters are reused from block to block (each takes 256 KiB); kept
  // here rather than in thread_local objects, whose destruction at a
  // thread's end crashed mksetup.exe (MinGW's static runtime).
  std::mutex idleMutex;
  std::vector<std::unique_ptr<BlockDeflater>> idle;
  const auto prepare = [&](size_t i) {
    ZlibSlot& slot = slots[i % slots.size()];
    const size_t length = static_cast<size_t>(std::min<uint64_t>(kZlibBlockSize, size - uint64_t{i} * kZlibBlockSize));
    slot.input.assign(window.begin(), window.end());
    slot.primed = window.size();
    slot.input.resize(slot.primed + length);
    feed(std::span(slot.input).subspan(slot.primed));
    const size_t keep = std::min(kDeflateWindow, slot.input.size());
    window.assign(slot.input.end() - static_cast<std::ptrdiff_t>(keep), slot.input.end());
  };
  const auto work = [&](size_t i) {
    std::unique_ptr<BlockDeflater> deflater;
    {
      std::lock_guard lock(idleMutex);
      if (!idle.empty()) {
        deflater = std::move(idle.back());
        idle.pop_back();
      }
    }
    if (!deflater) deflater = std::make_unique<BlockDeflater>();
    ZlibSlot& slot = slots[i % slots.size()];
    const auto block = slot.Block();
    slot.output = deflater->Compress(std::span(slot.input).first(slot.primed), block, i + 1 == count);
    slot.adler = adler32(adler32(0, nullptr, 0), block.data(), static_cast<uInt>(block.size()));
    std::lock_guard lock(idleMutex);
    idle.push_back(std::move(deflater));
  };
  uint64_t done = 0;
  const auto collect = [&](size_t i) {
    ZlibSlot& slot = slots[i % slots.size()];
    sink(slot.output);
    const size_t length = slot.Block().size();
    adler = adler32_combine(adler, slot.adler, static_cast<z_off_t>(length));
    done += length;
    if (options.progress) options.progress(done);
  };
  RunPipeline(static_cast<size_t>(count), threads, slots.size(), prepare, work, collect);
  uint8_t trailer[4];
  for (int k = 0; k < 4; ++k) trailer[k] = static_cast<uint8_t>(adler >> (24 - 8 * k));
  sink(trailer);
}

// The workers zstd gets for `threads` (see CompressOptions).
unsigned ZstdWorkers(unsigned threads) {
  const unsigned workers = ThreadCount(threads);
  return sizeof(void*) == 4 ? std::min(workers, kZstdWorkersIn32Bits) : workers;
}

void ZstdStream(uint64_t size, const PayloadFeed& feed, const ByteSink& sink, const CompressOptions& options) {
  const std::unique_ptr<ZSTD_CCtx, FreeZstd> owner(ZSTD_createCCtx());
  ZSTD_CCtx* cctx = owner.get();
  if (!cctx) throw Error("Compression failed: zstd cannot be initialised");
  CheckZstd(ZSTD_CCtx_setParameter(cctx, ZSTD_c_compressionLevel, kZstdLevel), "level");
  CheckZstd(ZSTD_CCtx_setParameter(cctx, ZSTD_c_windowLog, kZstdWindowLog), "window");
  CheckZstd(ZSTD_CCtx_setParameter(cctx, ZSTD_c_enableLongDistanceMatching, 1), "long-distance matching");
  CheckZstd(ZSTD_CCtx_setParameter(cctx, ZSTD_c_checksumFlag, 1), "checksum");
  // Always the multi-threaded mode, even with one worker: its output does
  // not depend on the number of workers, but differs from the single-
  // threaded mode's.
  CheckZstd(ZSTD_CCtx_setParameter(cctx, ZSTD_c_nbWorkers, static_cast<int>(ZstdWorkers(options.threads))), "threads");
  CheckZstd(ZSTD_CCtx_setParameter(cctx, ZSTD_c_jobSize, kZstdJobSize), "job size");
  CheckZstd(ZSTD_CCtx_setParameter(cctx, ZSTD_c_overlapLog, kZstdOverlapLog), "overlap");
  CheckZstd(ZSTD_CCtx_setPledgedSrcSize(cctx, size), "size");

  std::vector<uint8_t> in(static_cast<size_t>(std::min<uint64_t>(kZstdFeed, size)));
  std::vector<uint8_t> out(ZSTD_CStreamOutSize());
  uint64_t fed = 0;
  for (;;) {
    const size_t chunk = static_cast<size_t>(std::min<uint64_t>(kZstdFeed, size - fed));
    feed(std::span(in).first(chunk));
    const bool last = fed + chunk == size;
    ZSTD_inBuffer input{in.data(), chunk, 0};
    size_t left;
    do {
      ZSTD_outBuffer output{out.data(), out.size(), 0};
      left = ZSTD_compressStream2(cctx, &output, &input, last ? ZSTD_e_end : ZSTD_e_continue);
      CheckZstd(left, "compression");
      if (output.pos > 0) sink(std::span(out).first(output.pos));
      if (options.progress) options.progress(ZSTD_getFrameProgression(cctx).consumed);
    } while (last ? left != 0 : input.pos < input.size);
    fed += chunk;
    if (last) break;
  }
}

// A feed from bytes in memory, and a sink into a vector.
PayloadFeed FeedFrom(std::span<const uint8_t> data) {
  return [data, at = size_t{0}](std::span<uint8_t> out) mutable {
    std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(at), out.size(), out.begin());
    at += out.size();
  };
}

ByteSink SinkInto(std::vector<uint8_t>& out) {
  return [&out](std::span<const uint8_t> bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); };
}

}  // namespace

void CompressStream(uint64_t size, const PayloadFeed& feed, PayloadCodec codec, const ByteSink& sink,
                    const CompressOptions& options) {
  switch (codec) {
    case PayloadCodec::kZlib: return ZlibStream(size, feed, sink, options);
    case PayloadCodec::kZstd: return ZstdStream(size, feed, sink, options);
    case PayloadCodec::kStored: break;
  }
  throw Error("mksetup has no encoder for the payload's codec \"" + std::string(CodecWord(codec)) + "\"");
}

std::vector<uint8_t> CompressBody(std::span<const uint8_t> data, PayloadCodec codec, const CompressOptions& options) {
  std::vector<uint8_t> out;
  CompressStream(data.size(), FeedFrom(data), codec, SinkInto(out), options);
  return out;
}

}  // namespace setup
