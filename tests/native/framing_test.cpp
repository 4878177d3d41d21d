// The framing (a size field, then the body), and each codec's body read
// through the stream the installer reads: exactly the first N bytes, and
// the same errors for damaged blocks whatever the codec.
#include "package/framing.h"

#include <gtest/gtest.h>
#include <zstd.h>

#include <numeric>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "base/error.h"
#include "package/record.h"
#include "tests/support/decoded_payload.h"

namespace setup {
namespace {

std::vector<uint8_t> Bytes(std::string_view s) { return {s.begin(), s.end()}; }

std::vector<uint8_t> WithSize(std::vector<uint8_t> framed, uint32_t size) {
  WriteInt32LE(framed, 0, static_cast<int32_t>(size));
  return framed;
}

using testing_support::DecodedPayload;

std::string Text(const std::vector<uint8_t>& b) { return {b.begin(), b.end()}; }

TEST(Framing, RoundTripUsesLevelNineHeader) {
  const auto framed = DeflateFramed(Bytes("hello, package"));
  ASSERT_GE(framed.size(), 6u);
  EXPECT_EQ(ReadUInt32LE(framed, 0), 14u);
  EXPECT_EQ(framed[4], 0x78);
  EXPECT_EQ(framed[5], 0xDA);
  EXPECT_EQ(Text(DecodedPayload(framed)), "hello, package");
}

TEST(Framing, SmallerSizeGivesTheFirstBytes) {
  const auto framed = WithSize(DeflateFramed(Bytes("abcdefghij")), 4);
  EXPECT_EQ(Text(DecodedPayload(framed)), "abcd");
}

TEST(Framing, ZeroSizeGivesNothing) {
  EXPECT_EQ(DecodedPayload(DeflateFramed({})).size(), 0u);
  EXPECT_EQ(DecodedPayload(WithSize(DeflateFramed(Bytes("abc")), 0)).size(), 0u);
}

struct BadBlock {
  const char* name;
  std::vector<uint8_t> block;
  const char* messageStart;
};

TEST(Framing, DamagedBlocksFailWithClearErrors) {
  auto good = DeflateFramed(Bytes(std::string(1000, 'x') + "tail"));
  auto damaged = good;
  damaged[4] = 0x12;  // broken zlib header
  auto truncated = good;
  truncated.resize(truncated.size() / 2);
  auto corrupt = DeflateFramed(Bytes("some text that deflates into a few blocks of data"));
  corrupt[8] ^= 0xFF;
  const std::vector<BadBlock> cases = {
      {"empty", {}, "Read error"},
      {"three bytes", {1, 0, 0}, "Read error"},
      {"size only", {5, 0, 0, 0}, "Read error"},
      {"size larger than the stream", WithSize(good, 1005), "Read error"},
      {"truncated stream", truncated, "Read error"},
      {"bad zlib header", damaged, "Decompression error"},
      {"corrupt deflate data", corrupt, ""},
      {"absurd size", WithSize(good, 0xFFFFFFF0u), "Read error"},
  };
  for (const auto& c : cases) {
    try {
      DecodedPayload(c.block);
      ADD_FAILURE() << c.name << ": no error";
    } catch (const Error& e) {
      EXPECT_EQ(std::string(e.what()).rfind(c.messageStart, 0), 0u) << c.name << ": " << e.what();
    }
  }
}

// ---- the payload: a zlib stream or one zstd frame -------------------------

struct ZstdOptions {
  bool contentSize = true;  // the frame names its size
  int windowLog = 0;        // 0: the level's own
};

// The size field, then one zstd frame with a checksum.
std::vector<uint8_t> ZstdFramed(std::span<const uint8_t> data, ZstdOptions o = {}) {
  ZSTD_CCtx* c = ZSTD_createCCtx();
  ZSTD_CCtx_setParameter(c, ZSTD_c_compressionLevel, 19);
  ZSTD_CCtx_setParameter(c, ZSTD_c_checksumFlag, 1);
  ZSTD_CCtx_setParameter(c, ZSTD_c_contentSizeFlag, o.contentSize ? 1 : 0);
  if (o.windowLog) {
    ZSTD_CCtx_setParameter(c, ZSTD_c_windowLog, o.windowLog);
    ZSTD_CCtx_setParameter(c, ZSTD_c_enableLongDistanceMatching, 1);
  }
  std::vector<uint8_t> out(4 + ZSTD_compressBound(data.size()));
  const size_t n = ZSTD_compress2(c, out.data() + 4, out.size() - 4, data.data(), data.size());
  ZSTD_freeCCtx(c);
  EXPECT_FALSE(ZSTD_isError(n));
  out.resize(4 + n);
  WriteInt32LE(out, 0, static_cast<int32_t>(data.size()));
  return out;
}

// ~400 KB over several zstd blocks of 128 KiB, with matches that reach back
// across blocks: a stretch of noise, repeated, with a few changed bytes.
std::vector<uint8_t> ManyBlocks() {
  std::vector<uint8_t> bytes;
  uint32_t x = 12345;
  for (int i = 0; i < 100000; ++i) bytes.push_back(static_cast<uint8_t>((x = x * 1103515245 + 12345) >> 24));
  for (int copy = 0; copy < 3; ++copy) {
    for (int i = 0; i < 100000; ++i) bytes.push_back(static_cast<uint8_t>(bytes[i] + (i % 9973 == 0 ? copy + 1 : 0)));
  }
  return bytes;
}

using Frame = std::vector<uint8_t> (*)(std::span<const uint8_t>);
struct Codec {
  const char* name;
  Frame frame;
};
const Codec kCodecs[] = {
    {"zlib", [](std::span<const uint8_t> d) { return DeflateFramed(d); }},
    {"zstd", [](std::span<const uint8_t> d) { return ZstdFramed(d); }},
    {"zstd, no size in the frame", [](std::span<const uint8_t> d) { return ZstdFramed(d, {.contentSize = false}); }},
    {"zstd, 128 MiB window", [](std::span<const uint8_t> d) { return ZstdFramed(d, {.windowLog = 27}); }},
};

bool SameBytes(const std::vector<uint8_t>& got, std::span<const uint8_t> want) {
  return std::equal(got.begin(), got.end(), want.begin(), want.end());
}

// Exactly the first N bytes, whatever N is up to the content's size: in
// the first block, across a block boundary, all of it, none.
TEST(PayloadFraming, EitherCodecGivesTheFirstNBytes) {
  const std::vector<uint8_t> content = ManyBlocks();
  for (const Codec& codec : kCodecs) {
    const std::vector<uint8_t> framed = codec.frame(content);
    for (const uint32_t n : {0u, 1u, 1000u, 131072u, 131073u, 200000u, 399999u, 400000u}) {
      SCOPED_TRACE(std::string(codec.name) + ", N = " + std::to_string(n));
      EXPECT_TRUE(SameBytes(DecodedPayload(WithSize(framed, n)), std::span(content).first(n)));
    }
  }
  EXPECT_EQ(Text(DecodedPayload(ZstdFramed({}))), "");
}

TEST(PayloadFraming, DamagedBlocksFailWithTheSameErrorsForEitherCodec) {
  const std::vector<uint8_t> content = ManyBlocks();
  for (const Codec& codec : kCodecs) {
    const std::vector<uint8_t> good = codec.frame(content);
    auto truncated = good;
    truncated.resize(truncated.size() / 2);
    auto badCheck = good;
    badCheck.back() ^= 0x01;  // the Adler-32 or the frame's checksum
    const std::vector<BadBlock> cases = {
        {"three bytes", {good.begin(), good.begin() + 3}, "Read error"},
        {"size only", {good.begin(), good.begin() + 4}, "Read error"},
        {"N larger than the content", WithSize(good, 400001), "Read error"},
        {"cut in half", truncated, "Read error"},
        {"check value damaged", badCheck, "Decompression error"},
        {"absurd size", WithSize(good, 0xFFFFFFF0u), "Read error"},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(codec.name) + ", " + c.name);
      try {
        DecodedPayload(c.block);
        ADD_FAILURE() << "no error";
      } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()).rfind(c.messageStart, 0), 0u) << e.what();
      }
    }
  }
}

// Damage inside a zstd frame: in coded data, and in a stored stretch, which
// decodes whatever its bytes and is caught by the frame's checksum.
TEST(PayloadFraming, DamageInsideAZstdFrameFails) {
  std::string text;
  for (int i = 0; i < 20000; ++i) text += "entry " + std::to_string(i) + ": value " + std::to_string(i * 7919 % 10007) + "\n";
  std::vector<uint8_t> noise = ManyBlocks();
  noise.resize(100000);  // incompressible: zstd stores it
  for (const auto& content : {Bytes(text), noise}) {
    auto framed = ZstdFramed(content);
    for (size_t i = framed.size() / 2; i < framed.size() / 2 + 4; ++i) framed[i] ^= 0x5A;
    try {
      DecodedPayload(framed);
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_EQ(std::string(e.what()).rfind("Decompression error", 0), 0u) << e.what();
    }
  }
}

// The first bytes of the body tell the codec: a zlib header before a zstd
// body, or zstd's magic before a deflate body, is damaged data. The record
// reader takes zlib alone.
TEST(PayloadFraming, AHeaderOfOneCodecBeforeTheBodyOfTheOtherIsDamaged) {
  const std::vector<uint8_t> content = Bytes(std::string(5000, 'x') + "tail");
  const std::vector<uint8_t> zlib = DeflateFramed(content), zstd = ZstdFramed(content);
  auto zlibHeaderZstdBody = zstd;
  zlibHeaderZstdBody.insert(zlibHeaderZstdBody.begin() + 4, {0x78, 0xDA});
  auto zstdMagicDeflateBody = zlib;
  zstdMagicDeflateBody.erase(zstdMagicDeflateBody.begin() + 4, zstdMagicDeflateBody.begin() + 6);
  zstdMagicDeflateBody.insert(zstdMagicDeflateBody.begin() + 4, {0x28, 0xB5, 0x2F, 0xFD});
  auto zstdMagicWholeZlib = zlib;
  zstdMagicWholeZlib.insert(zstdMagicWholeZlib.begin() + 4, {0x28, 0xB5, 0x2F, 0xFD});
  struct Case {
    const char* name;
    std::vector<uint8_t> block;
    void (*decode)(std::span<const uint8_t>);
  };
  const auto payload = [](std::span<const uint8_t> b) { (void)DecodedPayload(b); };
  const Case cases[] = {
      {"zlib header, zstd body", zlibHeaderZstdBody, payload},
      {"zstd magic, deflate body", zstdMagicDeflateBody, payload},
      {"zstd magic, then a whole zlib stream", zstdMagicWholeZlib, payload},
      {"a zstd record", zstd, [](std::span<const uint8_t> b) { (void)ReadRecord(b); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      c.decode(c.block);
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_EQ(std::string(e.what()).rfind("Decompression error", 0), 0u) << e.what();
    }
  }
}

}  // namespace
}  // namespace setup
