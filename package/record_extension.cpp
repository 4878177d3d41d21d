/*
 * Writes and reads the tagged blocks that may follow the fixed record. RecordExtension keeps the
 * blocks in set or read order, and Set replaces a block of the same tag rather than adding a
 * second one. WriteExtension emits the magic, then each block as tag, 32-bit length and bytes;
 * ReadExtension parses that back. ReadExtension refuses unknown tags, repeated tags and blocks
 * that run short. TagName renders tags for the error messages.
 */
#include "package/record_extension.h"

#include <algorithm>

#include "base/byte_stream.h"
#include "base/error.h"

namespace setup {
namespace {

constexpr std::array<uint8_t, 8> kMagic = {'S', 'W', 'E', 'X', 'T', 0, 0, 1};
// The first kName bytes decide whether the data is an extension at all; the version bytes after
// them are checked only once it is.
constexpr size_t kName = 5;  // "SWEXT"; the version follows

ExtensionTag ReadTag(ByteReader& in) {
  ExtensionTag tag{};
  // A short read is not checked here; ReadExtension checks in.failed() once the tag, length and
  // data have been read.
  const auto b = in.Bytes(tag.size());
  std::copy(b.begin(), b.end(), tag.begin());
  return tag;
}

}  // namespace

const std::vector<uint8_t>* RecordExtension::Find(ExtensionTag tag) const {
  const auto it = std::find_if(blocks_.begin(), blocks_.end(), [&](const ExtensionBlock& b) { return b.tag == tag; });
  // The pointer is into blocks_, so a later Set that appends may invalidate it.
  return it == blocks_.end() ? nullptr : &it->data;
}

void RecordExtension::Set(ExtensionTag tag, std::vector<uint8_t> data) {
  const auto it = std::find_if(blocks_.begin(), blocks_.end(), [&](const ExtensionBlock& b) { return b.tag == tag; });
  if (it != blocks_.end()) {
    it->data = std::move(data);
  } else {
    blocks_.push_back({tag, std::move(data)});
  }
}

std::vector<uint8_t> WriteExtension(const RecordExtension& extension) {
  // A record with no blocks gains no bytes at all, not even the magic.
  if (extension.empty()) return {};
  ByteWriter out;
  out.Bytes(kMagic);
  for (const ExtensionBlock& block : extension.blocks()) {
    // The length field holds 32 bits, so a larger size would be truncated by the cast below.
    if (block.data.size() > UINT32_MAX) throw Error("The record's extension block " + TagName(block.tag) + " is too large");
    out.Bytes(std::span(reinterpret_cast<const uint8_t*>(block.tag.data()), block.tag.size()));
    out.U32(static_cast<uint32_t>(block.data.size()));
    out.Bytes(block.data);
  }
  return out.Take();
}

RecordExtension ReadExtension(std::span<const uint8_t> bytes, std::span<const ExtensionTag> known) {
  RecordExtension extension;
  // Bytes that do not begin with the format's name are not an extension:
  // they are cut, as readers of the fixed record alone have always cut
  // what follows its 207160 bytes.
  if (bytes.size() < kName || !std::equal(kMagic.begin(), kMagic.begin() + kName, bytes.begin())) return extension;
  ByteReader in(bytes);
  const auto magic = in.Bytes(kMagic.size());
  // This also throws when fewer than the 8 magic bytes are present.
  if (in.failed() || !std::equal(magic.begin(), magic.end(), kMagic.begin())) {
    throw Error("Damaged record: the data after the record is not an extension this program reads");
  }
  while (!in.done()) {
    const ExtensionTag tag = ReadTag(in);
    const uint32_t length = in.U32();
    // The length comes from the data itself; a length past the end is caught by the failed() check
    // that follows.
    const auto data = in.Bytes(length);
    if (in.failed()) throw Error("Damaged record: an extension block runs past the end of the record");
    // An unknown tag refuses the whole record rather than being skipped.
    if (std::find(known.begin(), known.end(), tag) == known.end()) {
      throw Error("Damaged record: its extension holds a block this program does not know (" + TagName(tag) + ")");
    }
    // This check must come before Set, which would otherwise quietly replace the first block.
    if (extension.Find(tag)) throw Error("Damaged record: its extension holds the block " + TagName(tag) + " twice");
    extension.Set(tag, std::vector<uint8_t>(data.begin(), data.end()));
  }
  return extension;
}

std::string TagName(ExtensionTag tag) {
  std::string name;
  for (const char c : tag) {
    // Printable ASCII (0x20 to 0x7E) is kept as it is.
    if (c >= 0x20 && c < 0x7F) {
      name += c;
    } else {  // by hand: snprintf would bring a whole printf into the programs
      constexpr char kDigits[] = "0123456789ABCDEF";
      const auto byte = static_cast<unsigned char>(c);
      // The high nibble comes first, then the low one: byte 0x9B becomes "\x9B".
      name += {'\\', 'x', kDigits[byte >> 4], kDigits[byte & 0xF]};
    }
  }
  return name;
}

}  // namespace setup
