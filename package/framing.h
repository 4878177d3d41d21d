#pragma once
// The framing of both package resources: a 32-bit little-endian size N,
// then one zlib stream that inflates to (at least) N bytes. The payload may
// carry one zstd frame instead of the zlib stream; the record is always
// zlib, as other programs read it from "G_ls.cx".
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace setup {

// A byte buffer allocated once and not zero-filled, so that inflating into
// it touches each page only once. `spare` bytes beyond its size are room a
// decoder may write into; they are never part of the content.
class ByteBuffer {
 public:
  ByteBuffer() = default;
  explicit ByteBuffer(size_t size, size_t spare = 0);
  uint8_t* data() { return data_.get(); }
  const uint8_t* data() const { return data_.get(); }
  size_t size() const { return size_; }
  std::span<const uint8_t> span() const { return {data_.get(), size_}; }

 private:
  std::unique_ptr<uint8_t[]> data_;
  size_t size_ = 0;
};

// Exactly the first N inflated bytes of a framed block. Throws setup::Error
// for a block shorter than 4 bytes, damaged zlib data, or a stream that
// ends before N bytes come out (also, before anything is allocated, for an
// N beyond what deflate could make of the stream's bytes).
ByteBuffer InflateFramed(std::span<const uint8_t> framed);

// The same, piece by piece: a caller places the first N inflated bytes of
// a framed zlib block where it wants them, allocating only as they come.
// Holds a view of `framed`, which must outlive it.
class FramedInflater {
 public:
  // Reads the size field. Throws as InflateFramed for a block shorter than
  // 4 bytes or an N beyond what the stream could inflate to.
  explicit FramedInflater(std::span<const uint8_t> framed);
  ~FramedInflater();
  FramedInflater(const FramedInflater&) = delete;
  FramedInflater& operator=(const FramedInflater&) = delete;

  uint32_t size() const { return size_; }  // N
  uint32_t left() const { return left_; }  // bytes of N not read yet

  // The next out.size() bytes, at most left(). Throws as InflateFramed:
  // damaged zlib data, or a stream that ends before them. After an error
  // the inflater is not read again.
  void Read(std::span<uint8_t> out);

 private:
  struct Stream;
  std::unique_ptr<Stream> stream_;
  std::span<const uint8_t> input_;
  size_t consumed_ = 0;
  uint32_t size_ = 0;
  uint32_t left_ = 0;
};

// A zstd frame begins with these bytes. No zlib stream can: 28 B5 fails the
// zlib header's check (its first two bytes, big-endian, are a multiple of 31).
inline constexpr uint8_t kZstdFrameMagic[4] = {0x28, 0xB5, 0x2F, 0xFD};

// Whether a framed block's body (after its 4-byte size) is a zstd frame.
bool HoldsZstdFrame(std::span<const uint8_t> framed);

// The same for the payload, whose body is a zlib stream or one zstd frame,
// told apart by zstd's magic bytes. The same errors, for damaged zstd data
// and a frame that ends before N bytes come out too.
ByteBuffer DecodeFramed(std::span<const uint8_t> framed);

// The one writer of the framing: the 4-byte size of the inflated data,
// then `body`, the zlib stream or zstd frame that inflates to it. Throws
// setup::Error for a size beyond 4 GiB.
std::vector<uint8_t> FrameBody(uint64_t inflatedSize, std::span<const uint8_t> body);

// Frames `data`: its size, then a zlib stream at level 9 (header 78 DA).
std::vector<uint8_t> DeflateFramed(std::span<const uint8_t> data);

}  // namespace setup
