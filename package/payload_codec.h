#pragma once
// The payload's codecs: how the packed files' bytes are stored in an
// installer (one zlib stream or one zstd frame), the one place that lists
// them. The installer reads a payload through one stream whatever its
// codec (package/payload.h); mksetup writes it (tools/mksetup/compression.h).
//
// Adding a codec is three things, and nothing else names one:
//   1. a value of PayloadCodec (its number is stored in the record's
//      "PAYL" block) and its row in kCodecs: the word a description names
//      it by, and the magic bytes its stored form begins with;
//   2. its decoder: a PayloadDecoder in package/decoder_<word>.cpp, made
//      by MakeDecoder (package/payload_codec.cpp);
//   3. its encoder in mksetup: a case of CompressStream
//      (tools/mksetup/compression.cpp);
// with its library for both (cmake/Dependencies.cmake). The compiler names
// the two switches that miss a new value.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace setup {

enum class PayloadCodec : uint8_t {
  kZlib = 0,
  kZstd = 1,
  // The bytes as they are: a payload already decoded in memory (tests,
  // benchmarks). No record or description names it.
  kStored = 2,
};

// A codec that a record and a description may name.
struct CodecRow {
  PayloadCodec codec;
  // The word of a description's Compression, and of mksetup's report.
  std::string_view word;
  // The first bytes of its stored form, which tell it in SETUPPACK. Empty
  // for zlib, the codec of a body that begins with no other's: no zlib
  // header begins with another's magic (its first two bytes, big-endian,
  // are a multiple of 31).
  std::span<const uint8_t> magic;
};

inline constexpr uint8_t kZstdMagic[] = {0x28, 0xB5, 0x2F, 0xFD};
inline constexpr CodecRow kCodecs[] = {
    {PayloadCodec::kZlib, "zlib", {}},
    {PayloadCodec::kZstd, "zstd", kZstdMagic},
};

// The largest zstd window a payload may need: 2^26 bytes (64 MiB), the
// room the installer's decoder keeps. mksetup writes no larger one; a frame
// that needs more is refused.
inline constexpr int kMaxZstdWindowLog = 26;

// The row of `codec`; nullptr for one no record names (kStored, or a
// number of no codec).
constexpr const CodecRow* FindCodec(PayloadCodec codec) {
  for (const CodecRow& row : kCodecs) {
    if (row.codec == codec) return &row;
  }
  return nullptr;
}

// The codec a description's word names; nothing for a word of none.
constexpr std::optional<PayloadCodec> CodecNamed(std::string_view word) {
  for (const CodecRow& row : kCodecs) {
    if (row.word == word) return row.codec;
  }
  return std::nullopt;
}

// The word of `codec` ("stored" for kStored).
constexpr std::string_view CodecWord(PayloadCodec codec) {
  const CodecRow* row = FindCodec(codec);
  return row ? row->word : "stored";
}

// The words of every codec, for a message: "\"zlib\" or \"zstd\"".
inline std::string CodecWords() {
  std::string words;
  for (size_t i = 0; i < std::size(kCodecs); ++i) {
    if (i > 0) words += i + 1 < std::size(kCodecs) ? ", " : " or ";
    words += "\"" + std::string(kCodecs[i].word) + "\"";
  }
  return words;
}

// The codec of a stored body that begins with `head` (at least its first
// four bytes, where it has them): the one whose magic begins it, else zlib.
constexpr PayloadCodec CodecOfBody(std::span<const uint8_t> head) {
  for (const CodecRow& row : kCodecs) {
    if (!row.magic.empty() && head.size() >= row.magic.size() &&
        std::equal(row.magic.begin(), row.magic.end(), head.begin())) {
      return row.codec;
    }
  }
  return PayloadCodec::kZlib;
}

// The message of a body that ends after `got` of the `wanted` bytes it
// must give: the one read error of a payload and a record.
inline std::string EndsEarlyError(uint64_t got, uint64_t wanted) {
  return "Read error: the package data ends after " + std::to_string(got) + " of " + std::to_string(wanted) + " bytes";
}

// Decodes one stored body piece by piece, as a stream hands it the body's
// bytes (PayloadStream, package/payload.h).
class PayloadDecoder {
 public:
  virtual ~PayloadDecoder() = default;

  struct Step {
    size_t took = 0;     // bytes of `in` used
    size_t gave = 0;     // bytes written into `out`
    bool ended = false;  // the body's stream has ended: nothing more comes
  };
  // Decodes what it can of `in`, the body's next bytes (empty only once
  // the body has no more), into `out`. Throws setup::Error: "Decompression
  // error: ..." for damaged data; EndsEarlyError when the body says it
  // holds fewer bytes than the payload's size.
  virtual Step Decode(std::span<const uint8_t> in, std::span<uint8_t> out) = 0;
};

// A decoder of `codec` for a payload of `size` bytes. Throws setup::Error
// when it cannot be made (no memory).
std::unique_ptr<PayloadDecoder> MakeDecoder(PayloadCodec codec, uint64_t size);

// Each codec's own decoder, for a reader of one codec alone (the record is
// always zlib), so that it links no other.
std::unique_ptr<PayloadDecoder> MakeZlibDecoder(uint64_t size);
std::unique_ptr<PayloadDecoder> MakeZstdDecoder(uint64_t size);
std::unique_ptr<PayloadDecoder> MakeStoredDecoder(uint64_t size);

}  // namespace setup
