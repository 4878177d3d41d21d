// The payload read as a stream: in pieces of any size, rewound, checked in
// one pass; damaged, cut and oversized bodies refused with a message.
#include "package/payload.h"

#include <gtest/gtest.h>
#include <zlib.h>
#include <zstd.h>

#include <string>
#include <vector>

#include "base/error.h"
#include "package/checksum.h"
#include "tests/support/native_files.h"

namespace setup {
namespace {

using testing_support::RepetitiveBytes;

// Sizes the output with compressBound, then trims it to the length compress2 writes back through
// the pointer; level 6 is fixed, so the same input always gives the same body.
std::vector<uint8_t> Zlib(const std::vector<uint8_t>& data) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::vector<uint8_t> out(size);
  EXPECT_EQ(compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), 6), Z_OK);
  out.resize(size);
  return out;
}

// A zstd frame with a window of 2^windowLog that does not tell its size
// (so the window is not shrunk to it).
std::vector<uint8_t> Zstd(const std::vector<uint8_t>& data, int windowLog = 20) {
  ZSTD_CCtx* cctx = ZSTD_createCCtx();
  ZSTD_CCtx_setParameter(cctx, ZSTD_c_windowLog, windowLog);
  ZSTD_CCtx_setParameter(cctx, ZSTD_c_checksumFlag, 1);
  ZSTD_CCtx_setParameter(cctx, ZSTD_c_contentSizeFlag, 0);
  // The buffer is never grown, so the whole frame and its checksum must fit in this one
  // allocation.
  std::vector<uint8_t> out(ZSTD_compressBound(data.size()) + 64);
  // A first piece on its own: the compressor does not learn the size.
  ZSTD_inBuffer first{data.data(), data.size() / 2, 0};
  ZSTD_outBuffer o{out.data(), out.size(), 0};
  ZSTD_compressStream2(cctx, &o, &first, ZSTD_e_continue);
  // Starts the second buffer at first.pos, so the half the compressor has already taken is not fed
  // to it twice.
  ZSTD_inBuffer in{data.data(), data.size(), first.pos};
  // With ZSTD_e_end the call returns how many bytes are still to be flushed; the loop ends at 0,
  // when the frame is closed.
  while (ZSTD_compressStream2(cctx, &o, &in, ZSTD_e_end) != 0) {
  }
  ZSTD_freeCCtx(cctx);
  out.resize(o.pos);
  return out;
}

// Wraps the body in memory with the codec and the decoded size that the stream must reach exactly.
Payload PayloadIn(const std::vector<uint8_t>& body, PayloadCodec codec, uint64_t size) {
  return {std::make_shared<MemoryBytes>(body), codec, size, std::nullopt};
}

TEST(PayloadStream, ReadsInPiecesRewindsAndSkips) {
  const std::vector<uint8_t> data = RepetitiveBytes(3 * 1024 * 1024 + 17);
  for (const PayloadCodec codec : {PayloadCodec::kZlib, PayloadCodec::kZstd}) {
    SCOPED_TRACE(static_cast<int>(codec));
    const std::vector<uint8_t> body = codec == PayloadCodec::kZlib ? Zlib(data) : Zstd(data);
    const Payload payload = PayloadIn(body, codec, data.size());
    // CheckPayload decodes the whole body in one pass and returns the ByteSum of the decoded
    // bytes.
    EXPECT_EQ(CheckPayload(payload), ByteSum(data));
    PayloadStream stream(payload);
    std::vector<uint8_t> piece(1000);
    stream.Read(piece);
    EXPECT_TRUE(std::equal(piece.begin(), piece.end(), data.begin()));
    // The position moves from 1000 to 1000 + 2097152, which is where the next read is compared.
    stream.Skip(2 * 1024 * 1024);
    stream.Read(piece);
    EXPECT_TRUE(std::equal(piece.begin(), piece.end(), data.begin() + 1000 + 2 * 1024 * 1024));
    stream.Rewind();
    stream.Read(piece);
    EXPECT_TRUE(std::equal(piece.begin(), piece.end(), data.begin()));
    std::vector<uint8_t> all(data.size());
    // After the rewind and one 1000-byte read, only size − 1000 bytes remain, so asking for size
    // bytes must throw.
    EXPECT_THROW(stream.Read(all), Error) << "more than the payload holds";
  }
}

// Passes only if CheckPayload throws an Error whose text contains the message; a normal return is
// reported as a failure.
void ExpectCheckFails(const Payload& payload, const std::string& message) {
  SCOPED_TRACE(message);
  try {
    (void)CheckPayload(payload);
    ADD_FAILURE() << "checked";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
  }
}

TEST(PayloadStream, DamagedCutAndOversizedBodiesAreRefused) {
  const std::vector<uint8_t> data = RepetitiveBytes(200 * 1024);
  const std::vector<uint8_t> zlib = Zlib(data), zstd = Zstd(data);
  // Halving each body makes it end before the declared size is decoded.
  const std::vector<uint8_t> zlibCut(zlib.begin(), zlib.begin() + static_cast<ptrdiff_t>(zlib.size() / 2));
  const std::vector<uint8_t> zstdCut(zstd.begin(), zstd.begin() + static_cast<ptrdiff_t>(zstd.size() / 2));
  std::vector<uint8_t> zlibDamaged = zlib;
  zlibDamaged[zlib.size() / 2] ^= 0xFF;
  std::vector<uint8_t> zstdDamaged = zstd;
  zstdDamaged[zstd.size() - 2] ^= 0xFF;  // the checksum
  ExpectCheckFails(PayloadIn(zlibCut, PayloadCodec::kZlib, data.size()), "Read error: the package data ends after");
  ExpectCheckFails(PayloadIn(zstdCut, PayloadCodec::kZstd, data.size()), "Read error: the package data ends after");
  ExpectCheckFails(PayloadIn(zlibDamaged, PayloadCodec::kZlib, data.size()), "Decompression error");
  ExpectCheckFails(PayloadIn(zstdDamaged, PayloadCodec::kZstd, data.size()), "Decompression error");
  // The body is intact, but the declared size is one byte more than it decodes to, so the stream
  // runs out.
  ExpectCheckFails(PayloadIn(zlib, PayloadCodec::kZlib, data.size() + 1), "Read error");
  // A window larger than the installer keeps.
  ExpectCheckFails(PayloadIn(Zstd(data, 27), PayloadCodec::kZstd, data.size()), "window larger than 64 MiB");
  // A window log of 26 is 2^26 bytes, exactly 64 MiB, and is accepted; 27 (128 MiB) is refused
  // above.
  EXPECT_EQ(CheckPayload(PayloadIn(Zstd(data, 26), PayloadCodec::kZstd, data.size())), ByteSum(data));
}

TEST(PayloadStream, ABodyAfterTheImageMustBeTheOneItsRecordNames) {
  const std::vector<uint8_t> data = RepetitiveBytes(100 * 1024);
  std::vector<uint8_t> body = Zstd(data);
  // The record gives the codec, the stored length, the decoded length and the SHA-256 of the
  // stored bytes.
  AppendedPayload appended{PayloadCodec::kZstd, body.size(), data.size(), Sha256Of(body)};
  EXPECT_EQ(CheckPayload(AppendedPayloadOf(appended, std::make_shared<MemoryBytes>(body))), ByteSum(data));

  // A source one byte shorter than storedSize is refused by AppendedPayloadOf itself, before any
  // check.
  EXPECT_THROW((void)AppendedPayloadOf(appended, std::make_shared<MemoryBytes>(std::span(body).first(body.size() - 1))),
               Error);
  // Another body of the same length that decodes: its digest tells it apart.
  std::vector<uint8_t> other = RepetitiveBytes(100 * 1024, 8);
  std::vector<uint8_t> otherBody = Zstd(other);
  // Only the digest differs now, so AppendedPayloadOf accepts it and the mismatch surfaces in
  // CheckPayload.
  appended.storedSize = otherBody.size();
  ExpectCheckFails(AppendedPayloadOf(appended, std::make_shared<MemoryBytes>(otherBody)),
                   "not the data this installer was made with");
}

TEST(Sha256, KnownDigests) {
  const auto hex = [](const Sha256Digest& d) {
    std::string out;
    // Writes each byte as its high nibble, then its low nibble.
    for (uint8_t b : d) out += "0123456789abcdef"[b >> 4], out += "0123456789abcdef"[b & 15];
    return out;
  };
  // These are the standard SHA-256 digests of the empty input and of "abc".
  EXPECT_EQ(hex(Sha256Of({})), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  const std::string abc = "abc";
  EXPECT_EQ(hex(Sha256Of({reinterpret_cast<const uint8_t*>(abc.data()), abc.size()})),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // Piece by piece across block boundaries, as one.
  const std::vector<uint8_t> data = RepetitiveBytes(1000);
  Sha256 pieces;
  // 63, 65 and then 872 bytes: the first piece ends one byte short of a 64-byte block, and the
  // second ends exactly at 128.
  pieces.Add(std::span(data).first(63));
  pieces.Add(std::span(data).subspan(63, 65));
  pieces.Add(std::span(data).subspan(128));
  EXPECT_EQ(pieces.Finish(), Sha256Of(data));
}

}  // namespace
}  // namespace setup
