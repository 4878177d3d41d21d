/*
 * Makes Payload values from a framed block, an appended body or bytes in memory, and decodes them
 * with PayloadStream. The stream pulls the body through one buffer of at most 256 KiB into its
 * decoder. It tracks its place in that buffer, in the body and in the decoded output. Rewind,
 * which the constructor calls, creates the decoder and resets all three.
 */
#include "package/payload.h"

#include <algorithm>
#include <string>

#include "base/error.h"

namespace setup {
namespace {

// The body is read in pieces of this size.
constexpr size_t kInputPiece = 256 * 1024;

}  // namespace

void MemoryBytes::ReadAt(uint64_t offset, std::span<uint8_t> out) const {
  // Tests offset first so the subtraction cannot wrap: with 10 bytes, offset 8 and 3 wanted, 3 > 2
  // throws.
  if (offset > bytes_.size() || out.size() > bytes_.size() - offset) {
    throw Error("Read error: a read past the end of the package data");
  }
  std::copy_n(bytes_.begin() + static_cast<ptrdiff_t>(offset), out.size(), out.begin());
}

Payload FramedPayload(std::shared_ptr<const ByteSource> block) {
  std::array<uint8_t, kSizeField + 8> head{};  // the size field, then room for the longest magic
  // A block shorter than the head fills only its own length; a body under four bytes then matches
  // no magic and counts as zlib.
  const auto read = std::span(head).first(static_cast<size_t>(std::min<uint64_t>(block->size(), head.size())));
  block->ReadAt(0, read);
  Payload payload;
  payload.size = ReadSizeField(read);
  payload.codec = CodecOfBody(read.subspan(kSizeField));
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

PayloadStream::PayloadStream(const Payload& payload, DecoderMaker make)
    : payload_(payload),
      make_(make),
      input_(static_cast<size_t>(std::min<uint64_t>(kInputPiece, payload.body->size()))) {
  Rewind();
}

PayloadStream::~PayloadStream() = default;

bool PayloadStream::Decode(std::span<uint8_t> out, size_t& produced) {
  produced = 0;
  while (produced < out.size()) {
    if (ended_) return false;
    const uint64_t bodySize = payload_.body->size();
    if (inputAt_ == inputEnd_ && bodyRead_ < bodySize) {
      inputEnd_ = static_cast<size_t>(std::min<uint64_t>(input_.size(), bodySize - bodyRead_));
      payload_.body->ReadAt(bodyRead_, std::span(input_).first(inputEnd_));
      bodyRead_ += inputEnd_;
      inputAt_ = 0;
    }
    // Taken after any refill: true only when the decoder is about to get an empty input, its sign
    // that the body has no more.
    const bool bodyDone = inputAt_ == inputEnd_ && bodyRead_ == bodySize;
    const PayloadDecoder::Step step =
        decoder_->Decode(std::span(input_).subspan(inputAt_, inputEnd_ - inputAt_), out.subspan(produced));
    inputAt_ += step.took;
    produced += step.gave;
    ended_ = step.ended;
    if (step.took == 0 && step.gave == 0 && !ended_ && bodyDone) return false;  // the body ends before its stream
  }
  return true;
}

void PayloadStream::Read(std::span<uint8_t> out) {
  if (out.size() > size() - position_) throw Error("Read error: more bytes asked of the package data than it declares");
  size_t produced = 0;
  // position_ stays put; at position 100, a stream ending after 30 of 50 bytes asked reports 130.
  if (!Decode(out, produced)) throw Error(EndsEarlyError(position_ + produced, size()));
  position_ += out.size();
}

void PayloadStream::Skip(uint64_t count) {
  // Capped at 64 KiB, and empty for a count of zero, when nothing is read.
  std::vector<uint8_t> scratch(static_cast<size_t>(std::min<uint64_t>(count, 64 * 1024)));
  while (count > 0) {
    const size_t piece = static_cast<size_t>(std::min<uint64_t>(count, scratch.size()));
    Read(std::span(scratch).first(piece));
    count -= piece;
  }
}

void PayloadStream::Rewind() {
  decoder_ = make_(payload_.codec, payload_.size);
  ended_ = false;
  inputAt_ = inputEnd_ = 0;
  bodyRead_ = 0;
  position_ = 0;
}

void PayloadStream::VerifyEnd() {
  // The result of Decode is dropped: a byte given means the body holds more than the payload, and
  // that rest stays unread.
  uint8_t beyond = 0;
  size_t produced = 0;
  // Stops at the stream's end, at a byte beyond the payload, or where the
  // body ends.
  Decode({&beyond, 1}, produced);
}

}  // namespace setup
