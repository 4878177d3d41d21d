#pragma once
// Writing resources into a copy of a PE executable, without any Windows
// tool: how mksetup puts a package, and a vendor's icon and version
// information, into the installer stub, and how the Windows tests craft
// installers at run time.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace setup {

struct NamedResource {
  std::string name;  // ASCII; stored in upper case, as resource compilers do
  std::vector<uint8_t> bytes;
};

// A resource of a standard type (RT_ICON 3, RT_GROUP_ICON 14, RT_VERSION
// 16, ...), by number, in one language.
struct NumberedResource {
  uint32_t type = 0;
  uint32_t id = 0;
  uint16_t language = 0;  // a LANGID; 0 is language neutral
  std::vector<uint8_t> bytes;
};

inline constexpr uint32_t kIconResourceType = 3;
inline constexpr uint32_t kIconGroupResourceType = 14;
inline constexpr uint32_t kVersionResourceType = 16;

struct ResourceChanges {
  std::vector<NamedResource> rcdata;      // as AddRcdataResources puts them
  std::vector<uint32_t> replacedTypes;    // every resource of these types goes first
  std::vector<NumberedResource> numbered;  // then these come (one there in the same language is replaced)
};

// A copy of `peImage` with `changes` made to its resources, laid out and
// updated as AddRcdataResources says. Throws as it does.
std::vector<uint8_t> ChangeResources(std::span<const uint8_t> peImage, const ResourceChanges& changes);

// A copy of `peImage` (PE32 or PE32+) with each of `resources` as an RCDATA
// resource of that name, language neutral. A resource of the same name is
// replaced (all its languages), so an installer can be packed again; every
// other resource is kept. The resource section is laid out anew at the end
// of the image; sections behind it that only hold base relocations move
// with it, and a stub whose resources lie elsewhere (or that has none) gets
// a new section. Image size, initialized-data size, section headers, data
// directories and the checksum are updated; a signature is dropped, since
// the change would invalidate it. The same input gives the same bytes.
// Throws setup::Error when `peImage` is not a PE image that holds together
// or has no room for another section header.
std::vector<uint8_t> AddRcdataResources(std::span<const uint8_t> peImage, const std::vector<NamedResource>& resources);

// The bytes of the RCDATA resource `name` (its first language), or nothing
// when the image has none of that name. Throws setup::Error for an image
// that is not a PE image or whose resource directory is damaged.
std::optional<std::vector<uint8_t>> FindRcdataResource(std::span<const uint8_t> peImage, std::string_view name);

// The bytes of resource `id` of type `type` (its first language), or
// nothing. Throws as FindRcdataResource does.
std::optional<std::vector<uint8_t>> FindNumberedResource(std::span<const uint8_t> peImage, uint32_t type, uint32_t id);

// The IDs of the resources of type `type` that have IDs (not names), in
// the directory's order, each with the languages it has.
struct ResourceIdLanguages {
  uint32_t id = 0;
  std::vector<uint16_t> languages;
  bool operator==(const ResourceIdLanguages&) const = default;
};
std::vector<ResourceIdLanguages> NumberedResources(std::span<const uint8_t> peImage, uint32_t type);

}  // namespace setup
