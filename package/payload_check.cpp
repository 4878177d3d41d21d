// The check of a whole payload, apart from the stream (payload.cpp): it
// reads with every codec's decoder, which a program that reads only records
// (the uninstaller) does not link.
#include <algorithm>
#include <string>

#include "base/error.h"
#include "package/checksum.h"
#include "package/payload.h"

namespace setup {
namespace {

// The check reads the payload in blocks of this size.
constexpr size_t kCheckBlock = 1024 * 1024;

// Hashes the bytes of `base` as they are read from its start, reading a
// stretch that a reader skipped itself, so that Finish() can finish the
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

}  // namespace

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
