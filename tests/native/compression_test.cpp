// The payload compressors of mksetup: what they write inflates with the
// plain libraries to the input, is the same bytes on any number of threads,
// and the zlib blocks lose nothing for being compressed apart.
#include "tools/mksetup/compression.h"

#include <zlib.h>
#include <zstd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "base/error.h"
#include "package/framing.h"
#include "tests/support/decoded_payload.h"
#include "tests/support/native_files.h"

namespace setup {
namespace {

using testing_support::RepetitiveBytes;

std::vector<uint8_t> PlainInflate(const std::vector<uint8_t>& stream, size_t size) {
  std::vector<uint8_t> out(size + 1);
  uLongf length = static_cast<uLongf>(out.size());
  const int rc = uncompress(out.data(), &length, stream.data(), static_cast<uLong>(stream.size()));
  EXPECT_EQ(rc, Z_OK);
  out.resize(length);
  return out;
}

size_t PlainDeflatedSize(const std::vector<uint8_t>& data) {
  uLongf length = compressBound(static_cast<uLong>(data.size()));
  std::vector<uint8_t> out(length);
  EXPECT_EQ(compress2(out.data(), &length, data.data(), static_cast<uLong>(data.size()), 9), Z_OK);
  return length;
}

// Text of a few letters and random bytes taking turns, 20 KiB each: content
// that changes, where the deflate blocks end early.
std::vector<uint8_t> MixedBytes(size_t size) {
  std::vector<uint8_t> data = RepetitiveBytes(size);
  for (size_t i = 0; i < size; ++i) {
    if (i / (20 * 1024) % 2 == 0) data[i] = static_cast<uint8_t>("etaoin shrdlu\r\n"[(data[i] ^ i) % 15]);
  }
  return data;
}

TEST(ZlibInBlocks, InflatesToTheInputAndIsTheSameOnAnyNumberOfThreads) {
  constexpr size_t B = kZlibBlockSize;
  struct Case {
    const char* name;
    std::vector<uint8_t> data;
  };
  std::vector<Case> cases = {{"mixed, several blocks", MixedBytes(3 * B + 100)}};
  for (const size_t size : {size_t{0}, size_t{1}, B - 1, B, B + 1, 2 * B + 32 * 1024 + 1, 4 * B + 7}) {
    cases.push_back({"repetitive", RepetitiveBytes(size)});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(c.data.size()) + " bytes");
    const std::vector<uint8_t> stream = CompressBody(c.data, PayloadCodec::kZlib, {1, {}});
    ASSERT_GE(stream.size(), 6u);
    EXPECT_EQ(stream[0], 0x78);
    EXPECT_EQ(stream[1], 0xDA);
    EXPECT_EQ(PlainInflate(stream, c.data.size()), c.data);
    for (const unsigned threads : {2u, 5u, 0u}) EXPECT_EQ(CompressBody(c.data, PayloadCodec::kZlib, {threads, {}}), stream) << threads;
    // Each block is primed with the 32 KiB before it, so the stream is
    // hardly larger than one compressed in one piece.
    EXPECT_LE(stream.size(), PlainDeflatedSize(c.data) * 1005 / 1000 + 64);
  }
}

TEST(ZlibInBlocks, ProgressCountsUpToTheWholeInput) {
  const std::vector<uint8_t> data = RepetitiveBytes(3 * kZlibBlockSize + 5);
  std::vector<uint64_t> told;
  CompressBody(data, PayloadCodec::kZlib, {2, [&](uint64_t done) { told.push_back(done); }});
  ASSERT_EQ(told.size(), 4u);
  EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
  EXPECT_EQ(told.back(), data.size());
}

TEST(ZstdFrame, DecompressesToTheInputAndIsTheSameOnAnyNumberOfThreads) {
  for (const size_t size : {size_t{0}, size_t{1000}, size_t{700 * 1024}}) {
    SCOPED_TRACE(size);
    const std::vector<uint8_t> data = RepetitiveBytes(size);
    const std::vector<uint8_t> frame = CompressBody(data, PayloadCodec::kZstd, {1, {}});
    ASSERT_EQ(ZSTD_getFrameContentSize(frame.data(), frame.size()), size);
    std::vector<uint8_t> out(size + 1);
    ASSERT_EQ(ZSTD_decompress(out.data(), out.size(), frame.data(), frame.size()), size);
    out.resize(size);
    EXPECT_EQ(out, data);
    EXPECT_EQ(CompressBody(data, PayloadCodec::kZstd, {3, {}}), frame);
  }
}

// Every codec the list names has its encoder here, whose body the list
// tells by its first bytes and the installer's stream reads back; a codec
// no description names has none.
TEST(CompressBody, EveryCodecsBodyIsToldAndReadBack) {
  const std::vector<uint8_t> data = RepetitiveBytes(5000);
  for (const CodecRow& codec : kCodecs) {
    SCOPED_TRACE(codec.word);
    const std::vector<uint8_t> body = CompressBody(data, codec.codec);
    EXPECT_EQ(CodecOfBody(body), codec.codec);
    EXPECT_EQ(testing_support::DecodedPayload(FrameBody(data.size(), body)), data);
  }
  EXPECT_THROW(CompressBody(data, PayloadCodec::kStored), Error);
}

}  // namespace
}  // namespace setup
