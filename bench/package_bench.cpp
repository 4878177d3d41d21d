// Loading a payload as the installer does (its stream through the byte-sum
// check, CheckPayload), zlib against zstd on the same bytes, side by side
// in one run; and the peak memory of each.
//
//   package_bench <file-list>        files whose contents make up the payload
//
// Both blocks are what mksetup writes (its own encoders, on every core):
// zlib by default, zstd when asked. Timing: nine rounds, the order swapped
// every round so that neither codec always runs on a warmer heap; medians.
// Peak memory: each codec in a fresh process of this program (--peak),
// which reads the framed block into memory and checks it; its peak
// resident size over what it held before reading, against the budget of
// the framed size + the decoder's window + 2 MiB (the stream's buffers).
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>
#include <zstd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "package/checksum.h"
#include "package/framing.h"
#include "package/payload.h"
#include "tools/mksetup/compression.h"

namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<uint8_t>;

double Seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  Bytes bytes(static_cast<size_t>(std::max<std::streamoff>(0, in.tellg())));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

Bytes ReadPayload(const char* listFile) {
  std::ifstream list(listFile);
  Bytes payload;
  for (std::string path; std::getline(list, path);) {
    const Bytes file = ReadFile(path);
    payload.insert(payload.end(), file.begin(), file.end());
  }
  return payload;
}

// The framed block mksetup writes of `data` in `codec`.
Bytes Framed(const Bytes& data, setup::PayloadCodec codec) {
  return setup::FrameBody(data.size(), setup::CompressBody(data, codec));
}

// The installer's path: the stream, through the check.
uint32_t Load(const Bytes& framed) {
  return setup::CheckPayload(setup::FramedPayload(std::make_shared<setup::MemoryBytes>(framed)));
}

double TimeLoad(const Bytes& framed, uint32_t expectedSum) {
  const auto start = Clock::now();
  if (Load(framed) != expectedSum) std::abort();
  return Seconds(start);
}

// A bare one-shot zlib inflate of the same stream into a fresh buffer.
double TimeBareInflate(const Bytes& framed, size_t n) {
  const auto start = Clock::now();
  std::unique_ptr<uint8_t[]> out(new uint8_t[n]);
  uLongf outLen = n;
  if (uncompress(out.get(), &outLen, framed.data() + 4, framed.size() - 4) != Z_OK) std::abort();
  return Seconds(start);
}

// A bare one-shot zstd decode of the same frame into a fresh buffer.
double TimeBareZstd(const Bytes& framed, size_t n) {
  const auto start = Clock::now();
  std::unique_ptr<uint8_t[]> out(new uint8_t[n]);
  ZSTD_DCtx* d = ZSTD_createDCtx();
  ZSTD_DCtx_setParameter(d, ZSTD_d_windowLogMax, setup::kMaxZstdWindowLog);
  const size_t rc = ZSTD_decompressDCtx(d, out.get(), n, framed.data() + 4, framed.size() - 4);
  ZSTD_freeDCtx(d);
  if (ZSTD_isError(rc)) std::abort();
  return Seconds(start);
}

long MaxRssKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// The resident size now, KiB.
long RssKiB() {
  long pages = 0, resident = 0;
  if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(statm);
  }
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// --peak: in this fresh process, the framed block read into memory, then
// checked. Prints the peak resident size over the resident size before,
// KiB. A small block of each codec goes through the same path first, so
// that the code it runs is paged in before: that is the program's size,
// not memory the load takes.
int PeakChild(const char* framedFile) {
  const Bytes small(4096, 'x');
  for (const setup::CodecRow& codec : setup::kCodecs) {
    volatile uint32_t sum = Load(Framed(small, codec.codec));
    (void)sum;
  }
  const long before = RssKiB();
  const Bytes framed = ReadFile(framedFile);
  volatile uint32_t sum = Load(framed);
  (void)sum;
  std::printf("%ld\n", MaxRssKiB() - before);
  return 0;
}

long PeakKiB(const Bytes& framed) {
  char path[] = "/tmp/package_bench.XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) std::abort();
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(framed.data()),
                                                static_cast<std::streamsize>(framed.size()));
  close(fd);
  char self[4096] = {};
  if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0) std::abort();
  const std::string command = std::string(self) + " --peak " + path;
  long kib = -1;
  if (FILE* child = popen(command.c_str(), "r")) {
    if (std::fscanf(child, "%ld", &kib) != 1) kib = -1;
    pclose(child);
  }
  unlink(path);
  return kib;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--peak") return PeakChild(argv[2]);
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <file-list>\n", argv[0]);
    return 2;
  }
  const Bytes payload = ReadPayload(argv[1]);
  const double n = static_cast<double>(payload.size());
  auto start = Clock::now();
  const Bytes zlib = Framed(payload, setup::PayloadCodec::kZlib);
  const double zlibPack = Seconds(start);
  start = Clock::now();
  const Bytes zstd = Framed(payload, setup::PayloadCodec::kZstd);
  const double zstdPack = Seconds(start);
  const uint32_t sum = setup::ByteSumPlain(payload);
  // Before the timing loops grow this process; each in a process of its own.
  const long zlibPeak = PeakKiB(zlib), zstdPeak = PeakKiB(zstd);

  std::vector<double> zlibTimes, zstdTimes, ratios, bareZlibRatios, bareZstdRatios;
  for (int round = 0; round < 9; ++round) {
    double a, b, bareZlib, bareZstd;
    if (round % 2) {
      a = TimeLoad(zlib, sum);
      b = TimeLoad(zstd, sum);
      bareZlib = TimeBareInflate(zlib, payload.size());
      bareZstd = TimeBareZstd(zstd, payload.size());
    } else {
      bareZstd = TimeBareZstd(zstd, payload.size());
      bareZlib = TimeBareInflate(zlib, payload.size());
      b = TimeLoad(zstd, sum);
      a = TimeLoad(zlib, sum);
    }
    zlibTimes.push_back(a), zstdTimes.push_back(b);
    ratios.push_back(b / a), bareZlibRatios.push_back(a / bareZlib), bareZstdRatios.push_back(b / bareZstd);
  }
  start = Clock::now();
  volatile uint32_t plain = setup::ByteSumPlain(payload);
  (void)plain;
  const double plainSum = Seconds(start);
  start = Clock::now();
  volatile uint32_t fast = setup::ByteSum(payload);
  (void)fast;
  const double fastSum = Seconds(start);

  std::printf("payload %.1f MB (%zu bytes)\n", n / 1e6, payload.size());
  std::printf("framed:  zlib %.1f MB (%.2fx of N, packed in %.1f s)   zstd %.1f MB (%.2fx of N, packed in %.1f s)\n",
              zlib.size() / 1e6, zlib.size() / n, zlibPack, zstd.size() / 1e6, zstd.size() / n, zstdPack);
  std::printf("stream+check, median of 9:  zlib %.1f ms   zstd %.1f ms   median ratio zstd/zlib %.3f\n",
              Median(zlibTimes) * 1e3, Median(zstdTimes) * 1e3, Median(ratios));
  std::printf("against a bare one-shot decode into a fresh buffer (no check): zlib %.3f, zstd %.3f (median ratios)\n",
              Median(bareZlibRatios), Median(bareZstdRatios));
  std::printf("byte sum: plain loop %.2f ms, vectorized %.2f ms (%.1f%% of zstd's stream+check)\n", plainSum * 1e3,
              fastSum * 1e3, 100 * fastSum / Median(zstdTimes));
  auto peakLine = [&](const char* name, long peak, const Bytes& framed, double window) {
    const double budget = (static_cast<double>(framed.size()) + window) / 1024 + 2048;
    std::printf("peak memory, %s: +%ld KiB (budget framed + window + 2 MiB = %.0f KiB; %s)\n", name, peak, budget,
                peak >= 0 && peak <= budget ? "within" : "OVER");
  };
  peakLine("zlib", zlibPeak, zlib, 32 * 1024);
  peakLine("zstd", zstdPeak, zstd, std::min(n, static_cast<double>(uint64_t{1} << setup::kMaxZstdWindowLog)));
  return 0;
}
