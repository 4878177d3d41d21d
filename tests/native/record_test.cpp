// The one reader and writer of a framed record: what a block of each shape
// reads as, the same for the wizard, the uninstaller and mksetup.
#include "package/record.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "base/error.h"
#include "package/framing.h"

namespace setup {
namespace {

// A record whose first field and last field are set.
SetupConfig Sample() {
  SetupConfig c;
  c.SetText(field::kAuthorName, "Zentak");
  c.SetText(field::kProductName, "TAVRO-X");
  c.SetInt(field::kRegValueCount, 3);
  return c;
}

std::vector<uint8_t> RecordBytes(const SetupConfig& c) { return {c.bytes().begin(), c.bytes().end()}; }

std::vector<uint8_t> Joined(std::vector<uint8_t> a, const std::string& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// `bytes` framed, the size field then saying `declared`.
std::vector<uint8_t> Declaring(const std::vector<uint8_t>& bytes, uint32_t declared) {
  std::vector<uint8_t> framed = DeflateFramed(bytes);
  WriteInt32LE(framed, 0, static_cast<int32_t>(declared));
  return framed;
}

// Bytes that do not compress, so that a stream of them may declare many
// times their size without deflate's ratio ruling it out.
std::vector<uint8_t> Noise(size_t size) {
  std::mt19937 random(18);
  std::vector<uint8_t> bytes(size);
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
  return bytes;
}

struct Expected {
  uint32_t inflatedSize;
  std::string author;  // AuthorName, at the start of the record
  int32_t regValueCount;  // its last field: 0 when the block stops short of it
  std::string extension;
};

TEST(ReadRecord, TakesExactlyTheDeclaredBytesTheRecordFirstThenItsExtension) {
  const std::vector<uint8_t> whole = RecordBytes(Sample());
  const std::vector<uint8_t> longer = Joined(whole, "branding and more entries");
  std::vector<uint8_t> damaged = DeflateFramed(whole);
  damaged[4] = 0x12;  // a broken zlib header
  const struct {
    const char* name;
    std::vector<uint8_t> block;
    std::optional<Expected> expected;  // none: an error
    const char* error = "";            // how its text begins
  } cases[] = {
      {"a record as written", FrameRecord(Sample()), Expected{207160, "Zentak", 3, ""}},
      {"a short record fills only the start, the rest zero", DeflateFramed({whole.begin(), whole.begin() + 700}),
       Expected{700, "Zentak", 0, ""}},
      {"a declared size below the record cuts it", Declaring(whole, 700), Expected{700, "Zentak", 0, ""}},
      {"bytes after the record are its extension", DeflateFramed(longer),
       Expected{static_cast<uint32_t>(longer.size()), "Zentak", 3, "branding and more entries"}},
      {"a stream holding more yields the first N", Declaring(longer, kConfigSize + 8),
       Expected{static_cast<uint32_t>(kConfigSize + 8), "Zentak", 3, "branding"}},
      {"an empty record", DeflateFramed({}), Expected{0, "", 0, ""}},
      {"a declared size larger than the stream holds", Declaring(whole, kConfigSize + 1), std::nullopt, "Read error"},
      {"an extension declared that the stream does not hold", Declaring(Noise(70 * 1024), 60 * 1024 * 1024),
       std::nullopt, "Read error: the package data ends after 71680 of"},
      {"a declared size above the limit", Declaring(Noise(70 * 1024), kMaxRecordBlockSize + 1), std::nullopt,
       "Read error: the record declares 67108865 bytes; a record holds at most 67108864"},
      {"a declared size no stream of its length could hold", Declaring(whole, 0xFFFFFFFFu), std::nullopt, "Read error"},
      {"shorter than the size field", {1, 2, 3}, std::nullopt, "Read error"},
      {"damaged zlib data", damaged, std::nullopt, "Decompression error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      const Record record = ReadRecord(c.block);
      ASSERT_TRUE(c.expected.has_value()) << "no error";
      EXPECT_EQ(record.inflatedSize, c.expected->inflatedSize);
      EXPECT_EQ(record.config.Text(field::kAuthorName), c.expected->author);
      EXPECT_EQ(record.config.RegValueCount(), c.expected->regValueCount);
      EXPECT_EQ(std::string(record.extension.begin(), record.extension.end()), c.expected->extension);
    } catch (const Error& e) {
      EXPECT_FALSE(c.expected.has_value()) << e.what();
      EXPECT_EQ(std::string(e.what()).rfind(c.error, 0), 0u) << e.what();
    }
  }
}

TEST(FrameRecord, WritesWhatTheReaderReadsBackAndNoMoreThanTheLimit) {
  const std::vector<uint8_t> extension = Noise(3 * 1024 * 1024 + 5);  // several of the reader's pieces
  const Record back = ReadRecord(FrameRecord(Sample(), extension));
  EXPECT_TRUE(std::equal(back.config.bytes().begin(), back.config.bytes().end(), Sample().bytes().begin()));
  EXPECT_EQ(back.extension, extension);
  EXPECT_EQ(back.inflatedSize, kConfigSize + extension.size());

  const std::vector<uint8_t> tooLarge(kMaxRecordBlockSize - kConfigSize + 1);
  try {
    FrameRecord(Sample(), tooLarge);
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()), "A record holds at most 67108864 bytes, its extension included, not 67108865");
  }
}

}  // namespace
}  // namespace setup
