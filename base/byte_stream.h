#pragma once
// Reading and writing binary blocks field by field, little-endian. The
// reader never leaves its buffer: a read past the end (or a length that
// does not fit) sets a sticky failure flag and yields zeros, so a caller
// reads a whole structure and asks once whether it held together.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace setup {

class ByteReader {
 public:
  explicit ByteReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  // It holds a view: a temporary buffer would be gone before the first read.
  explicit ByteReader(std::vector<uint8_t>&&) = delete;

  uint8_t U8() { return static_cast<uint8_t>(Unsigned(1)); }
  uint16_t U16() { return static_cast<uint16_t>(Unsigned(2)); }
  uint32_t U32() { return static_cast<uint32_t>(Unsigned(4)); }
  uint64_t U64() { return Unsigned(8); }
  int32_t I32() { return static_cast<int32_t>(U32()); }
  int64_t I64() { return static_cast<int64_t>(U64()); }

  // The next `n` bytes; empty (and failed) when fewer are left.
  std::span<const uint8_t> Bytes(size_t n) {
    if (failed_ || n > left()) {
      failed_ = true;
      return {};
    }
    const auto out = bytes_.subspan(at_, n);
    at_ += n;
    return out;
  }
  // A text written by ByteWriter::Text: a 32-bit length, then the bytes.
  std::string Text() {
    const uint32_t n = U32();
    const auto b = Bytes(n);
    return std::string(b.begin(), b.end());
  }

  size_t left() const { return bytes_.size() - at_; }
  bool done() const { return at_ == bytes_.size(); }
  // Whether a read went past the end (or Fail was called).
  bool failed() const { return failed_; }
  void Fail() { failed_ = true; }

 private:
  uint64_t Unsigned(size_t n) {
    const auto b = Bytes(n);
    uint64_t v = 0;
    for (size_t i = b.size(); i-- > 0;) v = v << 8 | b[i];
    return v;
  }

  std::span<const uint8_t> bytes_;
  size_t at_ = 0;
  bool failed_ = false;
};

class ByteWriter {
 public:
  void U8(uint8_t v) { Unsigned(v, 1); }
  void U16(uint16_t v) { Unsigned(v, 2); }
  void U32(uint32_t v) { Unsigned(v, 4); }
  void U64(uint64_t v) { Unsigned(v, 8); }
  void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
  void I64(int64_t v) { U64(static_cast<uint64_t>(v)); }
  void Bytes(std::span<const uint8_t> b) { bytes_.insert(bytes_.end(), b.begin(), b.end()); }
  // A 32-bit length, then the bytes (texts here are far below 4 GiB).
  void Text(std::string_view text) {
    U32(static_cast<uint32_t>(text.size()));
    bytes_.insert(bytes_.end(), text.begin(), text.end());
  }

  const std::vector<uint8_t>& bytes() const { return bytes_; }
  std::vector<uint8_t> Take() { return std::move(bytes_); }

 private:
  void Unsigned(uint64_t v, size_t n) {
    for (size_t i = 0; i < n; ++i) bytes_.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }

  std::vector<uint8_t> bytes_;
};

}  // namespace setup
