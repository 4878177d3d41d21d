#include "package/payload.h"

#include <zlib.h>
#include <zstd.h>
#include <zstd_errors.h>

#include <algorithm>
#include <limits>
#include <string>

#include "base/byte_stream.h"
#include "base/error.h"
#include "package/checksum.h"
#include "package/framing.h"

namespace setup {
namespace {

constexpr size_t kSizeField = 4;
// The body is read in pieces of this size; the check reads the payload in
// blocks of kCheckBlock.
constexpr size_t kInputPiece = 256 * 1024;
constexpr size_t kCheckBlock = 1024 * 1024;

std::string ReadError(uint64_t got, uint64_t wanted) {
  return "Read error: the package data ends after " + std::to_string(got) + " of " + std::to_string(wanted) +
         " bytes";
}

// Hashes the bytes of `base` as they are read from its start, reading a
// stretch that a reader skipped itself, so that Rest() can finish the
// digest of all of them.
class HashingBytes final : public ByteSource {
 public:
  explicit HashingBytes(std::shared_ptr<const ByteSource> base) : base_(std::move(base)) {}
  uint64_t size() const override { return base_->size(); }
  void ReadAt(uint64_t offset, std::span<uint8_t> out) const override {
    HashUpTo(offset);
    base_->ReadAt(offset, out);
    if (offset == hashed_) {
      hasher_.Add(out);
      hashed_ += out.size();
    }
  }
  // The digest of all the bytes.
  Sha256Digest Finish() {
    HashUpTo(size());
    return hasher_.Finish();
  }

 private:
  void HashUpTo(uint64_t end) const {
    std::vector<uint8_t> piece;
    while (hashed_ < end) {
      piece.resize(static_cast<size_t>(std::min<uint64_t>(end - hashed_, kCheckBlock)));
      base_->ReadAt(hashed_, piece);
      hasher_.Add(piece);
      hashed_ += piece.size();
    }
  }

  std::shared_ptr<const ByteSource> base_;
  mutable Sha256 hasher_;
  mutable uint64_t hashed_ = 0;
};

[[noreturn]] void ZstdFailure(size_t rc) {
  if (ZSTD_getErrorCode(rc) == ZSTD_error_frameParameter_windowTooLarge) {
    throw Error("Decompression error: the payload's zstd frame needs a window larger than " +
                std::to_string((uint64_t{1} << kMaxZstdWindowLog) >> 20) + " MiB");
  }
  throw Error(std::string("Decompression error: ") + ZSTD_getErrorName(rc));
}

}  // namespace

void MemoryBytes::ReadAt(uint64_t offset, std::span<uint8_t> out) const {
  if (offset > bytes_.size() || out.size() > bytes_.size() - offset) {
    throw Error("Read error: a read past the end of the package data");
  }
  std::copy_n(bytes_.begin() + static_cast<ptrdiff_t>(offset), out.size(), out.begin());
}

Payload FramedPayload(std::shared_ptr<const ByteSource> block) {
  if (block->size() < kSizeField) throw Error("Read error: the package data is shorter than its 4-byte size field");
  std::array<uint8_t, kSizeField + sizeof kZstdFrameMagic> head{};
  const size_t headSize = static_cast<size_t>(std::min<uint64_t>(block->size(), head.size()));
  block->ReadAt(0, std::span(head).first(headSize));
  Payload payload;
  payload.size = uint32_t{head[0]} | uint32_t{head[1]} << 8 | uint32_t{head[2]} << 16 | uint32_t{head[3]} << 24;
  payload.codec = HoldsZstdFrame(std::span(head).first(headSize)) ? PayloadCodec::kZstd : PayloadCodec::kZlib;
  const uint64_t bodySize = block->size() - kSizeField;
  payload.body = std::make_shared<SubBytes>(std::move(block), kSizeField, bodySize);
  return payload;
}

Payload AppendedPayloadOf(const AppendedPayload& appended, std::shared_ptr<const ByteSource> body) {
  if (body->size() != appended.storedSize) {
    throw Error("Read error: the package data after the program is " + std::to_string(body->size()) +
                " bytes long, not the " + std::to_string(appended.storedSize) + " its record gives");
  }
  return {std::move(body), appended.codec, appended.size, appended.digest};
}

Payload StoredPayload(std::span<const uint8_t> bytes) {
  return {std::make_shared<MemoryBytes>(bytes), PayloadCodec::kStored, bytes.size(), std::nullopt};
}

// ---- the stream -------------------------------------------------------------

struct PayloadStream::Decoder {
  PayloadCodec codec;
  z_stream z{};
  bool zReady = false;
  ZSTD_DCtx* zstd = nullptr;
  bool ended = false;  // the body's stream has ended

  explicit Decoder(PayloadCodec c) : codec(c) {
    if (codec == PayloadCodec::kStored) return;
    if (codec == PayloadCodec::kZlib) {
      if (inflateInit(&z) != Z_OK) throw Error("Decompression error: zlib cannot be initialised");
      zReady = true;
      return;
    }
    zstd = ZSTD_createDCtx();
    if (zstd == nullptr) throw Error("Out of memory: the zstd decoder cannot be made");
    ZSTD_DCtx_setParameter(zstd, ZSTD_d_windowLogMax, kMaxZstdWindowLog);
  }
  ~Decoder() {
    if (zReady) inflateEnd(&z);
    ZSTD_freeDCtx(zstd);
  }
  Decoder(const Decoder&) = delete;
  Decoder& operator=(const Decoder&) = delete;
};

PayloadStream::PayloadStream(const Payload& payload)
    : payload_(payload), decoder_(std::make_unique<Decoder>(payload.codec)), input_(kInputPiece) {
  if (payload.codec != PayloadCodec::kZstd) return;
  // A frame that says it holds fewer bytes than the payload can only end
  // early; one that says nothing, or more, is read as far as needed.
  std::array<uint8_t, 18> head{};  // the longest frame header
  const size_t headSize = static_cast<size_t>(std::min<uint64_t>(payload.body->size(), head.size()));
  payload.body->ReadAt(0, std::span(head).first(headSize));
  const unsigned long long content = ZSTD_getFrameContentSize(head.data(), headSize);
  if (content != ZSTD_CONTENTSIZE_UNKNOWN && content != ZSTD_CONTENTSIZE_ERROR && content < payload.size) {
    throw Error(ReadError(content, payload.size));
  }
}

PayloadStream::~PayloadStream() = default;

bool PayloadStream::Decode(std::span<uint8_t> out, size_t& produced) {
  produced = 0;
  Decoder& d = *decoder_;
  while (produced < out.size()) {
    if (d.ended) return false;
    const uint64_t bodySize = payload_.body->size();
    if (inputAt_ == inputEnd_ && bodyRead_ < bodySize) {
      inputEnd_ = static_cast<size_t>(std::min<uint64_t>(input_.size(), bodySize - bodyRead_));
      payload_.body->ReadAt(bodyRead_, std::span(input_).first(inputEnd_));
      bodyRead_ += inputEnd_;
      inputAt_ = 0;
    }
    const bool bodyDone = inputAt_ == inputEnd_ && bodyRead_ == bodySize;
    size_t took = 0, gave = 0;
    if (d.codec == PayloadCodec::kStored) {
      took = gave = std::min(inputEnd_ - inputAt_, out.size() - produced);
      std::copy_n(input_.begin() + static_cast<ptrdiff_t>(inputAt_), gave, out.begin() + static_cast<ptrdiff_t>(produced));
      if (bodyDone) d.ended = true;
    } else if (d.codec == PayloadCodec::kZlib) {
      d.z.next_in = input_.data() + inputAt_;
      d.z.avail_in = static_cast<uInt>(inputEnd_ - inputAt_);
      const size_t room = std::min<size_t>(out.size() - produced, std::numeric_limits<uInt>::max());
      d.z.next_out = out.data() + produced;
      d.z.avail_out = static_cast<uInt>(room);
      const int rc = inflate(&d.z, Z_NO_FLUSH);
      took = (inputEnd_ - inputAt_) - d.z.avail_in;
      gave = room - d.z.avail_out;
      if (rc == Z_STREAM_END) d.ended = true;
      if (rc == Z_DATA_ERROR || rc == Z_NEED_DICT || rc == Z_MEM_ERROR || rc == Z_STREAM_ERROR) {
        throw Error(std::string("Decompression error: ") + (d.z.msg ? d.z.msg : "damaged zlib data"));
      }
    } else {
      ZSTD_inBuffer in{input_.data() + inputAt_, inputEnd_ - inputAt_, 0};
      ZSTD_outBuffer o{out.data() + produced, out.size() - produced, 0};
      const size_t rc = ZSTD_decompressStream(d.zstd, &o, &in);
      if (ZSTD_isError(rc)) ZstdFailure(rc);
      took = in.pos;
      gave = o.pos;
      if (rc == 0) d.ended = true;
    }
    inputAt_ += took;
    produced += gave;
    if (took == 0 && gave == 0 && !d.ended && bodyDone) return false;  // the body ends before its stream
  }
  return true;
}

void PayloadStream::Read(std::span<uint8_t> out) {
  if (out.size() > size() - position_) throw Error("Read error: more bytes asked of the package data than it declares");
  size_t produced = 0;
  if (!Decode(out, produced)) throw Error(ReadError(position_ + produced, size()));
  position_ += out.size();
}

void PayloadStream::Skip(uint64_t count) {
  std::vector<uint8_t> scratch(static_cast<size_t>(std::min<uint64_t>(count, 64 * 1024)));
  while (count > 0) {
    const size_t piece = static_cast<size_t>(std::min<uint64_t>(count, scratch.size()));
    Read(std::span(scratch).first(piece));
    count -= piece;
  }
}

void PayloadStream::Rewind() {
  decoder_ = std::make_unique<Decoder>(payload_.codec);
  inputAt_ = inputEnd_ = 0;
  bodyRead_ = 0;
  position_ = 0;
}

void PayloadStream::VerifyEnd() {
  uint8_t beyond = 0;
  size_t produced = 0;
  // Stops at the stream's end, at a byte beyond the payload, or where the
  // body ends.
  Decode({&beyond, 1}, produced);
}

uint32_t CheckPayload(const Payload& payload, const std::function<void(uint64_t)>& progress) {
  std::shared_ptr<HashingBytes> hashing;
  Payload read = payload;
  if (payload.digest) read.body = hashing = std::make_shared<HashingBytes>(payload.body);
  PayloadStream stream(read);
  std::vector<uint8_t> block(static_cast<size_t>(std::min<uint64_t>(payload.size, kCheckBlock)));
  uint32_t sum = 0;
  while (stream.position() < stream.size()) {
    const auto piece = std::span(block).first(static_cast<size_t>(std::min<uint64_t>(block.size(), stream.size() - stream.position())));
    stream.Read(piece);
    sum += ByteSum(piece);
    if (progress) progress(stream.position());
  }
  stream.VerifyEnd();
  if (hashing && hashing->Finish() != *payload.digest) {
    throw Error("Read error: the package's data after the program is not the data this installer was made with");
  }
  if (progress && payload.size == 0) progress(0);
  return sum;
}

}  // namespace setup
