/*
 * Edits the resource directory of a PE image by reading it into a ResourceNode tree, changing
 * entries there, and laying the image out again. ChangeResources is the one writing path: it edits
 * and sorts the tree, asks PlanSections which trailing sections may move, copies the headers and
 * kept sections byte for byte, and lets a SectionAppender place the new resource section and the
 * moved sections one after another. It then rewrites the section table, data directories,
 * symbol-table pointer, sizes and checksum in that copy. The overlay is appended without its
 * certificate. The Find functions and NumberedResources only read the tree.
 */
#include "tools/mksetup/pe_resources.h"

#include <algorithm>
#include <limits>

#include "base/bytes.h"
#include "base/error.h"
#include "package/pe_image.h"
#include "tools/mksetup/resource_tree.h"

namespace setup {
namespace {

using pe::DataDirectory;
using pe::PeHeaders;
using pe::ResourceKey;
using pe::ResourceNode;
using pe::Section;

constexpr uint32_t kNewResourceSectionFlags = 0x40000040;  // initialized data, readable
// RVAs, file offsets and SizeOfImage are 32-bit header fields, so neither the next free RVA nor
// the file size may pass this.
constexpr uint64_t kMaxImage = std::numeric_limits<uint32_t>::max();

// Makes the directory key for an RCDATA name: each character must be printable ASCII from 0x21 to
// 0x7E, so spaces and control characters throw, and a-z become A-Z; "pkg" becomes u"PKG".
std::u16string ResourceName(std::string_view name) {
  if (name.empty()) throw Error("A resource name may not be empty");
  std::u16string upper;
  for (const char c : name) {
    if (c < 0x21 || c > 0x7E) throw Error("Resource name \"" + std::string(name) + "\" is not plain ASCII");
    upper.push_back(static_cast<char16_t>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c));
  }
  return upper;
}

// A stub whose resource directory RVA is 0 yields an empty root, so the edits build the tree from
// nothing.
ResourceNode ReadResourcesOrEmpty(std::span<const uint8_t> image, const PeHeaders& pe) {
  const DataDirectory dir = pe.Directory(pe::kResourceDirectory);
  if (dir.rva == 0) return {};
  return pe::ReadResourceTree(image, pe, dir);
}

// The directory below `parent` for `key`, added when missing.
ResourceNode& SubDirectory(ResourceNode& parent, const ResourceKey& key) {
  // A data leaf under this key means the tree lacks the type/name/language shape, so it is
  // rejected rather than overwritten.
  if (ResourceNode* found = parent.Find(key)) {
    if (found->isData) throw Error("Damaged resource directory: data where a directory belongs");
    return *found;
  }
  // The new entry goes at the end; ChangeResources sorts the whole tree after all edits.
  parent.children.push_back({key, {}});
  return parent.children.back().node;
}

// Puts `resource` under RCDATA with one language-neutral leaf, replacing
// every language of an earlier resource of that name.
void PutRcdata(ResourceNode& root, const NamedResource& resource) {
  ResourceNode& type = SubDirectory(root, ResourceKey::Id(pe::kRcdataType));
  const ResourceKey key = ResourceKey::Name(ResourceName(resource.name));
  ResourceNode& named = SubDirectory(type, key);
  // Clearing drops every language the name had, so packing again leaves exactly one leaf, language
  // 0.
  named.children.clear();
  ResourceNode leaf;
  leaf.isData = true;
  leaf.data = resource.bytes;
  named.children.push_back({ResourceKey::Id(0), std::move(leaf)});
}

// An absent name, or an image with no RCDATA type, changes nothing, though the name is still
// checked by ResourceName and may throw.
void RemoveRcdata(ResourceNode& root, std::string_view name) {
  ResourceNode* type = root.Find(ResourceKey::Id(pe::kRcdataType));
  if (!type || type->isData) return;
  const ResourceKey key = ResourceKey::Name(ResourceName(name));
  // The whole name entry goes with all its languages; an RCDATA type left with no children stays
  // in the tree.
  std::erase_if(type->children, [&](const pe::ResourceEntry& e) { return e.key == key; });
}

// Puts `resource` under its type and ID in its language, replacing one there.
void PutNumbered(ResourceNode& root, const NumberedResource& resource) {
  ResourceNode& type = SubDirectory(root, ResourceKey::Id(resource.type));
  ResourceNode& named = SubDirectory(type, ResourceKey::Id(resource.id));
  // Only the leaf of the same language goes; other languages of this type and ID stay beside the
  // new one.
  std::erase_if(named.children, [&](const pe::ResourceEntry& e) { return e.key == ResourceKey::Id(resource.language); });
  ResourceNode leaf;
  leaf.isData = true;
  leaf.data = resource.bytes;
  named.children.push_back({ResourceKey::Id(resource.language), std::move(leaf)});
}

// The first language's data below a name or ID entry.
std::optional<std::vector<uint8_t>> FirstLanguage(const ResourceNode* named) {
  // A data node given directly is returned as is; otherwise the first child in the directory's
  // order counts, and a first child that is a directory yields nothing.
  if (!named) return std::nullopt;
  if (named->isData) return named->data;
  if (named->children.empty() || !named->children.front().node.isData) return std::nullopt;
  return named->children.front().node.data;
}

// Whether `s` begins with data directory `index` and holds no other one:
// such a section is reached only through that directory, so it can move.
bool HoldsOnly(const PeHeaders& pe, const Section& s, int index) {
  const DataDirectory own = pe.Directory(index);
  // The directory must start exactly at the section's RVA; an RVA of 0 means the directory is
  // absent.
  if (own.rva == 0 || own.rva != s.virtualAddress) return false;
  for (size_t i = 0; i < pe.directories.size(); ++i) {
    // The security directory holds a file offset rather than an RVA, so it is never compared with
    // the section's addresses.
    if (static_cast<int>(i) == index || static_cast<int>(i) == pe::kSecurityDirectory) continue;
    if (pe.directories[i].rva != 0 && s.Contains(pe.directories[i].rva)) return false;
  }
  return true;
}

bool IsMovable(const PeHeaders& pe, const Section& s) {
  // A section may move only when one of these two directories starts it and nothing else lies in
  // it, since moving repoints only data directory entries.
  return HoldsOnly(pe, s, pe::kResourceDirectory) || HoldsOnly(pe, s, pe::kBaseRelocDirectory);
}

// A new section header goes right after the table, in zero bytes of the
// headers before any section's data.
void RequireRoomForSectionHeader(std::span<const uint8_t> image, const PeHeaders& pe) {
  // The new header's slot follows the last one; it must end before SizeOfHeaders and before the
  // raw data of any section with file bytes, and all its bytes must be zero so nothing there is
  // overwritten.
  const size_t at = pe.SectionHeaderAt(pe.sections.size());
  uint64_t limit = pe.sizeOfHeaders;
  for (const Section& s : pe.sections) {
    if (s.sizeOfRawData > 0) limit = std::min<uint64_t>(limit, s.pointerToRawData);
  }
  const bool fits = at + pe::kSectionHeaderSize <= limit &&
                    std::all_of(image.begin() + static_cast<std::ptrdiff_t>(at),
                                image.begin() + static_cast<std::ptrdiff_t>(at + pe::kSectionHeaderSize),
                                [](uint8_t b) { return b == 0; });
  // NumberOfSections is a 16-bit field, so at 0xFFFF sections there is no number for one more.
  if (!fits || pe.sections.size() >= 0xFFFF) throw Error("The executable has no room for another section header");
}

// Lays sections out one after another behind the kept part of the image.
class SectionAppender {
 public:
  // Placement starts at the kept virtual end rounded up to SectionAlignment: an end of 0x5234 with
  // alignment 0x1000 gives 0x6000.
  SectionAppender(std::vector<uint8_t>& out, const PeHeaders& pe, uint64_t virtualEnd)
      : out_(out), pe_(pe), nextRva_(pe::AlignUp(virtualEnd, pe.sectionAlignment)) {}

  uint32_t NextRva() const { return static_cast<uint32_t>(nextRva_); }

  // Raw data starts on a FileAlignment boundary at the current end of `out` and is zero-padded to
  // a multiple of it; with FileAlignment 0x200, 0x450 bytes give SizeOfRawData 0x600. The header
  // passed in keeps its name, virtual size and characteristics.
  Section Append(Section s, std::span<const uint8_t> bytes) {
    out_.resize(pe::AlignUp(out_.size(), pe_.fileAlignment), 0);
    s.pointerToRawData = static_cast<uint32_t>(out_.size());
    s.virtualAddress = static_cast<uint32_t>(nextRva_);
    s.sizeOfRawData = static_cast<uint32_t>(pe::AlignUp(bytes.size(), pe_.fileAlignment));
    out_.insert(out_.end(), bytes.begin(), bytes.end());
    out_.resize(s.pointerToRawData + uint64_t{s.sizeOfRawData}, 0);
    // The next RVA follows this section's virtual end, rounded to SectionAlignment, so placed
    // sections never overlap in memory.
    nextRva_ = pe::AlignUp(s.VirtualEnd(), pe_.sectionAlignment);
    if (nextRva_ > kMaxImage || out_.size() > kMaxImage) throw Error("The installer would be larger than 4 GiB");
    return s;
  }

 private:
  std::vector<uint8_t>& out_;
  const PeHeaders& pe_;
  uint64_t nextRva_;
};

// WriteInt32LE takes a signed value; the cast keeps the same four bytes of the unsigned header
// field.
void Put32(std::vector<uint8_t>& out, size_t at, uint32_t value) { WriteInt32LE(out, at, static_cast<int32_t>(value)); }

// The sections from `tailStart` on are laid out anew behind the others.
struct SectionPlan {
  // Index of the first section laid out again; equals the section count when none moves.
  size_t tailStart = 0;
  std::optional<size_t> oldResources;  // rebuilt in place, when among them
};

// The tail is the run of last sections that each hold only resources or
// base relocations. When the resource section is in it, it is rebuilt in
// place and the others move behind it; otherwise nothing moves and the
// resources get a new section at the end.
SectionPlan PlanSections(std::span<const uint8_t> image, const PeHeaders& pe) {
  // The tail grows backward from the last section while each one is movable: for .text, .rdata,
  // .rsrc, .reloc, where .rdata holds other directories, tailStart is 2 and oldResources is 2.
  const size_t count = pe.sections.size();
  SectionPlan plan{count, std::nullopt};
  while (plan.tailStart > 0 && IsMovable(pe, pe.sections[plan.tailStart - 1])) --plan.tailStart;
  for (size_t i = plan.tailStart; i < count; ++i) {
    if (HoldsOnly(pe, pe.sections[i], pe::kResourceDirectory)) plan.oldResources = i;
  }
  // Without a movable resource section nothing moves, so a header for a new section must fit.
  if (!plan.oldResources) {
    plan.tailStart = count;
    RequireRoomForSectionHeader(image, pe);
  }
  return plan;
}

Section ResourceSectionHeader(const PeHeaders& pe, const SectionPlan& plan) {
  // Reusing the old header keeps its name and characteristics; a new one gets only a name and
  // flags, and Append fills in addresses and sizes.
  if (plan.oldResources) return pe.sections[*plan.oldResources];
  Section s;
  s.name = {'.', 'r', 's', 'r', 'c'};
  s.characteristics = kNewResourceSectionFlags;
  return s;
}

// Points the data directories that lay in `old` at its new place.
void MoveDirectories(const PeHeaders& pe, const Section& old, const Section& moved, std::vector<DataDirectory>& dirs) {
  // A directory keeps its offset inside the section: RVA 0x7010 in a section moved from 0x7000 to
  // 0x9000 becomes 0x9010, with its size unchanged. Resources are already set and security is a
  // file offset, so both are skipped.
  for (size_t d = 0; d < dirs.size(); ++d) {
    if (static_cast<int>(d) == pe::kSecurityDirectory || static_cast<int>(d) == pe::kResourceDirectory) continue;
    if (pe.directories[d].rva != 0 && old.Contains(pe.directories[d].rva)) {
      dirs[d].rva = pe.directories[d].rva - old.virtualAddress + moved.virtualAddress;
    }
  }
}

// Appends whatever followed the sections (a symbol table, say), but not a
// signature, which no longer matches. Returns the symbol table's new offset.
uint32_t AppendOverlay(std::vector<uint8_t>& out, std::span<const uint8_t> image, const PeHeaders& pe) {
  // The overlay is everything from the old raw end to the end of the file. A certificate counts
  // only when it starts at or after that end and fits in the file; then the bytes before and after
  // it are copied and it is left out.
  const uint64_t oldEnd = pe.RawEnd();
  const uint64_t newEnd = out.size();
  const DataDirectory certificate = pe.Directory(pe::kSecurityDirectory);
  const uint64_t certificateEnd = uint64_t{certificate.rva} + certificate.size;
  const bool certificateInOverlay = certificate.rva != 0 && certificate.rva >= oldEnd && certificateEnd <= image.size();
  const auto append = [&](uint64_t from, uint64_t to) {
    if (from < to) {
      out.insert(out.end(), image.begin() + static_cast<std::ptrdiff_t>(from), image.begin() + static_cast<std::ptrdiff_t>(to));
    }
  };
  if (certificateInOverlay) {
    append(oldEnd, certificate.rva);
    append(certificateEnd, image.size());
  } else {
    append(oldEnd, image.size());
  }
  if (out.size() > kMaxImage) throw Error("The installer would be larger than 4 GiB");

  const uint32_t symbols = pe.pointerToSymbolTable;
  // A pointer of 0, or one below the old raw end, is returned unchanged.
  if (symbols == 0 || symbols < oldEnd) return symbols;
  // A symbol table in the overlay keeps its distance from the end of the sections: old end 0x8000,
  // symbols at 0x8400 and new end 0x9000 give 0x9400, less the certificate's size when the
  // certificate lay before it.
  uint64_t moved = newEnd + (symbols - oldEnd);
  if (certificateInOverlay && certificateEnd <= symbols) moved -= certificate.size;
  return static_cast<uint32_t>(moved);
}

// SizeOfInitializedData changed by what left and what came, so that it
// keeps whatever the linker counted in it.
uint32_t InitializedDataSize(const PeHeaders& pe, size_t tailStart, const std::vector<Section>& placed) {
  // Signed 64-bit arithmetic keeps the subtraction from wrapping; the result is clamped into the
  // 32-bit field. With no old resource section, tailStart is the section count and only the new
  // section is added.
  int64_t size = pe.sizeOfInitializedData;
  for (size_t i = tailStart; i < pe.sections.size(); ++i) {
    if (pe.sections[i].characteristics & pe::kSectionInitializedData) size -= pe.sections[i].sizeOfRawData;
  }
  for (const Section& s : placed) {
    if (s.characteristics & pe::kSectionInitializedData) size += s.sizeOfRawData;
  }
  return static_cast<uint32_t>(std::clamp<int64_t>(size, 0, std::numeric_limits<uint32_t>::max()));
}

}  // namespace

std::vector<uint8_t> AddRcdataResources(std::span<const uint8_t> peImage, const std::vector<NamedResource>& resources,
                                        const std::vector<std::string>& removed) {
  // Names in `removed` are dropped before `resources` are put; no numbered resources change.
  return ChangeResources(peImage, {resources, {}, {}, removed});
}

// Edits run in a fixed order: RCDATA removals, RCDATA puts, removal of whole replaced types, then
// numbered puts, so numbered resources put into a replaced type survive.
std::vector<uint8_t> ChangeResources(std::span<const uint8_t> peImage, const ResourceChanges& changes) {
  const PeHeaders pe = pe::ReadPeHeaders(peImage);
  if (pe.directories.size() <= pe::kResourceDirectory) throw Error("The executable has no resource directory entry");
  ResourceNode tree = ReadResourcesOrEmpty(peImage, pe);
  for (const std::string& name : changes.removedRcdata) RemoveRcdata(tree, name);
  for (const NamedResource& r : changes.rcdata) PutRcdata(tree, r);
  for (const uint32_t type : changes.replacedTypes) {
    std::erase_if(tree.children, [&](const pe::ResourceEntry& e) { return e.key == ResourceKey::Id(type); });
  }
  for (const NumberedResource& r : changes.numbered) PutNumbered(tree, r);
  // Sorting after every edit restores the loader's binary-search order, whatever order the edits
  // appended entries in.
  pe::SortResourceTree(tree);
  const SectionPlan plan = PlanSections(peImage, pe);

  // The headers and the sections before the tail stay byte for byte.
  uint64_t keptRawEnd = pe.sizeOfHeaders;
  uint64_t keptVirtualEnd = pe.sizeOfHeaders;
  for (size_t i = 0; i < plan.tailStart; ++i) {
    const Section& s = pe.sections[i];
    // Sections without file bytes do not extend the raw end but still take address space.
    if (s.sizeOfRawData > 0) keptRawEnd = std::max(keptRawEnd, s.RawEnd());
    keptVirtualEnd = std::max(keptVirtualEnd, s.VirtualEnd());
  }
  // The copy stops at the last kept raw byte, so tail sections and the overlay are appended
  // afterwards rather than carried over.
  std::vector<uint8_t> out(peImage.begin(), peImage.begin() + static_cast<std::ptrdiff_t>(keptRawEnd));
  std::vector<DataDirectory> dirs = pe.directories;
  SectionAppender appender(out, pe, keptVirtualEnd);
  std::vector<Section> placed;

  Section resourceSection = ResourceSectionHeader(pe, plan);
  // The resource section is always placed first behind the kept part, and the tree is written for
  // that RVA because its data entries hold RVAs.
  const uint32_t resourceRva = appender.NextRva();
  const std::vector<uint8_t> resourceBytes = pe::WriteResourceTree(tree, resourceRva);
  // VirtualSize is the exact length; Append pads SizeOfRawData to FileAlignment.
  resourceSection.virtualSize = static_cast<uint32_t>(resourceBytes.size());
  placed.push_back(appender.Append(resourceSection, resourceBytes));
  dirs[pe::kResourceDirectory] = {resourceRva, resourceSection.virtualSize};

  for (size_t i = plan.tailStart; i < pe.sections.size(); ++i) {
    // The old resource section's header was reused above and its bytes are replaced, so it is not
    // placed again.
    if (i == plan.oldResources) continue;
    const Section& old = pe.sections[i];
    // A section with no raw data is placed with no bytes but still gets an address range.
    const auto bytes = old.sizeOfRawData ? peImage.subspan(old.pointerToRawData, old.sizeOfRawData) : std::span<const uint8_t>{};
    placed.push_back(appender.Append(old, bytes));
    MoveDirectories(pe, old, placed.back(), dirs);
  }
  const uint32_t symbols = AppendOverlay(out, peImage, pe);
  // The signature was not copied and no longer matches the bytes, so its directory entry is
  // zeroed.
  if (dirs.size() > pe::kSecurityDirectory) dirs[pe::kSecurityDirectory] = {};

  WriteUInt16LE(out, pe.NumberOfSectionsAt(), static_cast<uint16_t>(plan.tailStart + placed.size()));
  // Placed headers overwrite the slots from tailStart on; for a new section this fills the zero
  // slot that RequireRoomForSectionHeader checked.
  for (size_t i = 0; i < placed.size(); ++i) pe::WriteSectionHeader(out, pe.SectionHeaderAt(plan.tailStart + i), placed[i]);
  Put32(out, pe.PointerToSymbolTableAt(), symbols);
  Put32(out, pe.SizeOfInitializedDataAt(), InitializedDataSize(pe, plan.tailStart, placed));
  // The next free RVA is already section-aligned and covers every placed section, so it serves as
  // SizeOfImage.
  Put32(out, pe.SizeOfImageAt(), appender.NextRva());
  for (size_t d = 0; d < dirs.size(); ++d) {
    Put32(out, pe.DirectoryAt(static_cast<int>(d)), dirs[d].rva);
    Put32(out, pe.DirectoryAt(static_cast<int>(d)) + 4, dirs[d].size);
  }
  // The checksum is written last, computed over the finished bytes with its own field excluded,
  // because every earlier write changes it.
  Put32(out, pe.CheckSumAt(), pe::PeChecksum(out, pe.CheckSumAt()));
  return out;
}

std::optional<std::vector<uint8_t>> FindRcdataResource(std::span<const uint8_t> peImage, std::string_view name) {
  const PeHeaders pe = pe::ReadPeHeaders(peImage);
  const ResourceNode tree = ReadResourcesOrEmpty(peImage, pe);
  const ResourceNode* type = tree.Find(ResourceKey::Id(pe::kRcdataType));
  // The name is upper-cased as when stored, so lookups ignore the case of Latin letters.
  return FirstLanguage(type ? type->Find(ResourceKey::Name(ResourceName(name))) : nullptr);
}

std::optional<std::vector<uint8_t>> FindNumberedResource(std::span<const uint8_t> peImage, uint32_t type, uint32_t id) {
  const PeHeaders pe = pe::ReadPeHeaders(peImage);
  const ResourceNode tree = ReadResourcesOrEmpty(peImage, pe);
  const ResourceNode* typed = tree.Find(ResourceKey::Id(type));
  return FirstLanguage(typed ? typed->Find(ResourceKey::Id(id)) : nullptr);
}

// A missing type gives an empty list; named entries are skipped at both levels, and an ID entry
// that is itself a data leaf lists no languages.
std::vector<ResourceIdLanguages> NumberedResources(std::span<const uint8_t> peImage, uint32_t type) {
  const PeHeaders pe = pe::ReadPeHeaders(peImage);
  const ResourceNode tree = ReadResourcesOrEmpty(peImage, pe);
  const ResourceNode* typed = tree.Find(ResourceKey::Id(type));
  std::vector<ResourceIdLanguages> out;
  if (!typed) return out;
  for (const pe::ResourceEntry& entry : typed->children) {
    if (entry.key.isName) continue;
    ResourceIdLanguages item{entry.key.id, {}};
    for (const pe::ResourceEntry& language : entry.node.children) {
      if (!language.key.isName) item.languages.push_back(static_cast<uint16_t>(language.key.id));
    }
    out.push_back(std::move(item));
  }
  return out;
}

}  // namespace setup
