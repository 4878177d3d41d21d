#pragma once
// The payload: the bytes of every packed file laid end to end, stored in
// one of its codecs (its body: a zlib stream or a zstd frame,
// package/payload_codec.h), and read as a stream, block by block, however
// large it is: nothing here holds the whole payload. The record's block is
// read through the same stream (package/record.h).
//
// It lies in one of two places. Up to kMaxResourcePayload stored bytes it
// is the SETUPPACK resource, framed (package/framing.h: a 32-bit size, then
// the body, whose first bytes tell its codec), mapped with the
// installer's image. Beyond that, or when its size needs more than 31
// bits, it lies in the installer's file right after the image, where the
// last section's raw data ends: the loader does not map it, and a
// signature is appended after it. The record's extension then says so
// ("PAYL", AppendedPayload in package/appended_payload.h): the body's codec, its stored and decoded
// sizes, and its SHA-256, which binds the bytes outside the mapped image
// to the record inside it.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "package/appended_payload.h"
#include "package/framing.h"
#include "package/payload_codec.h"
#include "package/sha256.h"

namespace setup {

// The most a SETUPPACK resource holds, framed: a larger payload lies after
// the image, so that a 32-bit installer never maps more of itself than
// about this much.
inline constexpr uint64_t kMaxResourcePayload = 64 * 1024 * 1024;

// Whether a payload of `size` bytes, stored in `storedSize`, fits SETUPPACK:
// its size field holds `size`, and framed it is at most kMaxResourcePayload.
constexpr bool FitsPayloadResource(uint64_t size, uint64_t storedSize) {
  return size <= std::numeric_limits<uint32_t>::max() && kSizeField + storedSize <= kMaxResourcePayload;
}

// Bytes to read at any position: a mapped resource, a stretch of a file.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual uint64_t size() const = 0;
  // Fills `out` with the bytes at `offset`, which lie inside size(). Throws
  // setup::Error with the reason when they cannot be read.
  virtual void ReadAt(uint64_t offset, std::span<uint8_t> out) const = 0;
};

// Bytes in memory, which must outlive it.
class MemoryBytes final : public ByteSource {
 public:
  explicit MemoryBytes(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  uint64_t size() const override { return bytes_.size(); }
  void ReadAt(uint64_t offset, std::span<uint8_t> out) const override;

 private:
  std::span<const uint8_t> bytes_;
};

// A stretch of `length` bytes at `offset` of `base` (kept by it), which
// must hold them.
class SubBytes final : public ByteSource {
 public:
  SubBytes(std::shared_ptr<const ByteSource> base, uint64_t offset, uint64_t length)
      : base_(std::move(base)), offset_(offset), length_(length) {}
  uint64_t size() const override { return length_; }
  void ReadAt(uint64_t offset, std::span<uint8_t> out) const override { base_->ReadAt(offset_ + offset, out); }

 private:
  std::shared_ptr<const ByteSource> base_;
  uint64_t offset_, length_;
};

// A payload as an installer holds it: where its body lies, how to decode
// it and how many bytes it gives.
struct Payload {
  std::shared_ptr<const ByteSource> body;
  PayloadCodec codec = PayloadCodec::kZlib;
  uint64_t size = 0;  // N: the stream's first N bytes are the payload
  // The body's SHA-256 the record gives, for a body outside the mapped
  // image; CheckPayload verifies it.
  std::optional<Sha256Digest> digest;
};

// The payload of a framed SETUPPACK block held by `block` (kept by the
// payload): its size field and its body. Throws setup::Error for a block
// shorter than its 4-byte size field.
Payload FramedPayload(std::shared_ptr<const ByteSource> block);

// The payload of an AppendedPayload whose body is `body` (its stored
// bytes, kept by the payload). Throws setup::Error when `body` is not of
// the stored size.
Payload AppendedPayloadOf(const AppendedPayload& appended, std::shared_ptr<const ByteSource> body);

// The decoded bytes `bytes` (which must outlive it) as a payload.
Payload StoredPayload(std::span<const uint8_t> bytes);

// Reads a payload from its start, in pieces of any size. Holds the
// decoder's window (up to 64 MiB for zstd, 32 KiB for zlib) and a buffer of
// the body's bytes, never the payload. The payload must outlive it.
class PayloadStream {
 public:
  using DecoderMaker = std::unique_ptr<PayloadDecoder> (*)(PayloadCodec codec, uint64_t size);

  // Decodes with the payload's codec (MakeDecoder).
  explicit PayloadStream(const Payload& payload) : PayloadStream(payload, MakeDecoder) {}
  // Decodes with the decoder `make` makes: for a reader of one codec alone
  // (the record's, zlib), which then links no other decoder.
  PayloadStream(const Payload& payload, DecoderMaker make);
  ~PayloadStream();
  PayloadStream(const PayloadStream&) = delete;
  PayloadStream& operator=(const PayloadStream&) = delete;

  uint64_t size() const { return payload_.size; }
  uint64_t position() const { return position_; }

  // The next out.size() bytes, at most size() - position(). Throws
  // setup::Error: "Decompression error: ..." for damaged data (a zstd
  // frame whose window is larger than 64 MiB too); "Read error: ..."
  // (EndsEarlyError) for a body that ends before the payload does or says
  // it holds fewer bytes, and for one that cannot be read. After an error
  // the stream is not read again (Rewind starts afresh).
  void Read(std::span<uint8_t> out);
  // Reads and drops `count` bytes (at most size() - position()).
  void Skip(uint64_t count);
  // Back to the payload's start: the body is decoded again from its first
  // byte.
  void Rewind();
  // Once every byte is read: decodes what the body holds after them, up to
  // the end of its stream, so that the stream's own check (zlib's Adler-32,
  // zstd's checksum) is made when the stream ends there. A body that holds
  // more than the payload is left as it is. Throws as Read.
  void VerifyEnd();

 private:
  // Fills `out` from the decoder, reading the body as it needs; false when
  // the stream ended before `out` was full (`produced` tells how much).
  bool Decode(std::span<uint8_t> out, size_t& produced);

  const Payload& payload_;
  DecoderMaker make_;
  std::unique_ptr<PayloadDecoder> decoder_;
  bool ended_ = false;  // the body's stream has ended
  std::vector<uint8_t> input_;  // a piece of the body
  size_t inputAt_ = 0, inputEnd_ = 0;
  uint64_t bodyRead_ = 0;  // body bytes put into input_ so far
  uint64_t position_ = 0;
};

// Reads the whole payload once, block by block, keeping nothing: its byte
// sum (modulo 2^32), with `progress` told the bytes read so far now and
// then (and at the end). Throws setup::Error for what PayloadStream::Read
// and VerifyEnd throw, and for a body whose SHA-256 is not the payload's
// digest ("the package's data after the program is not ..."). A wrong sum
// is no error here: the caller compares it with the record's.
uint32_t CheckPayload(const Payload& payload, const std::function<void(uint64_t done)>& progress = {});

}  // namespace setup
