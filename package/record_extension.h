#pragma once
// The record's extension: what a record block holds after the fixed
// record's 207160 bytes (package/record.h), where readers that know only
// the fixed record never look. A product that needs none of it has none,
// and its record block is the fixed record's bytes alone.
//
// Layout: the 8 bytes "SWEXT\0\0\1" (the format's name and version), then
// blocks, each a 4-byte tag, a 32-bit little-endian length and that many
// bytes, up to the end of the extension. Each tag appears at most once.
// Every tag is listed here, with the header that owns its content: a
// reader that finds a tag it does not know, a block that runs past the
// end, or a tag twice refuses the whole record as damaged, so that no
// program acts on a record it reads only in part.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace setup {

using ExtensionTag = std::array<char, 4>;

// The tags of the extension. Add a tag here together with the header that
// reads and writes its content.
namespace extension_tag {
// The vendor's brand: package/brand.h (ReadBrand, WriteBrand).
inline constexpr ExtensionTag kBrand{'B', 'R', 'N', 'D'};
// The entries beyond the fixed tables: package/product_record.h.
inline constexpr ExtensionTag kFiles{'F', 'I', 'L', 'E'};          // every file entry, 64-bit
inline constexpr ExtensionTag kMoreShortcuts{'L', 'N', 'K', 'S'};  // shortcuts after the first 256
inline constexpr ExtensionTag kMoreValues{'R', 'E', 'G', 'V'};     // extra values after the first 256
// The payload after the installer's image: package/appended_payload.h.
inline constexpr ExtensionTag kAppendedPayload{'P', 'A', 'Y', 'L'};
}  // namespace extension_tag

// Every tag a reader knows.
inline constexpr std::array<ExtensionTag, 5> kKnownExtensionTags{
    extension_tag::kBrand, extension_tag::kFiles, extension_tag::kMoreShortcuts, extension_tag::kMoreValues,
    extension_tag::kAppendedPayload};

struct ExtensionBlock {
  ExtensionTag tag{};
  std::vector<uint8_t> data;
  bool operator==(const ExtensionBlock&) const = default;
};

class RecordExtension {
 public:
  // The block of `tag`, or null.
  const std::vector<uint8_t>* Find(ExtensionTag tag) const;
  // Sets the block of `tag`, replacing one there.
  void Set(ExtensionTag tag, std::vector<uint8_t> data);
  bool empty() const { return blocks_.empty(); }
  const std::vector<ExtensionBlock>& blocks() const { return blocks_; }

 private:
  std::vector<ExtensionBlock> blocks_;  // in the order they were set or read
};

// The bytes of `extension`: empty when it holds no block.
std::vector<uint8_t> WriteExtension(const RecordExtension& extension);

// Reads the bytes after a record's 207160 (Record::extension). Bytes that
// do not begin with "SWEXT" (none at all, or other data a record carried
// before extensions existed) are an empty extension: the fixed record's
// reader has always cut them. Throws setup::Error naming what is wrong for a
// wrong name or version, a block that runs past the end, a tag twice or a
// tag not in `known` (by default every tag this build knows).
RecordExtension ReadExtension(std::span<const uint8_t> bytes,
                              std::span<const ExtensionTag> known = kKnownExtensionTags);

// "ABCD" for a tag, for messages (bytes outside printable ASCII as \xNN).
std::string TagName(ExtensionTag tag);

}  // namespace setup
