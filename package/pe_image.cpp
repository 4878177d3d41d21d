/*
 * Reads PE32 and PE32+ headers from a byte buffer and computes the image checksum. ReadPeHeaders
 * follows the DOS header to the COFF header, the optional header, the data directories and the
 * section table. It keeps each one's file offset so callers can write fields in place. Every field
 * read goes through CheckedU16 or CheckedU32, which throw rather than read past the buffer. RawEnd
 * and FileOffsetOfRva map sections to file positions, and PeWordSum with CombinedPeChecksum reach
 * PeChecksum's value piece by piece.
 */
#include "package/pe_image.h"

#include <algorithm>
#include <string>

#include "base/bytes.h"
#include "base/error.h"

namespace setup::pe {
namespace {

constexpr uint16_t kPe32Magic = 0x10b;
constexpr uint16_t kPe32PlusMagic = 0x20b;
constexpr uint32_t kMaxDirectories = 16;

// x & (x - 1) clears the lowest set bit: 8 & 7 is 0, while 12 & 11 is 8.
bool IsPowerOfTwo(uint32_t x) { return x != 0 && (x & (x - 1)) == 0; }

void Require(bool condition, const std::string& what) {
  if (!condition) throw Error("Not a valid PE image: " + what);
}

// The unchecked name copy stays inside image because ReadPeHeaders has required the whole section
// table to lie within SizeOfHeaders, itself within image. Bytes 24 to 35 are not read.
Section ReadSection(std::span<const uint8_t> image, size_t at) {
  Section s;
  std::copy_n(image.begin() + static_cast<std::ptrdiff_t>(at), 8, s.name.begin());
  s.virtualSize = CheckedU32(image, at + 8);
  s.virtualAddress = CheckedU32(image, at + 12);
  s.sizeOfRawData = CheckedU32(image, at + 16);
  s.pointerToRawData = CheckedU32(image, at + 20);
  s.characteristics = CheckedU32(image, at + 36);
  return s;
}

}  // namespace

uint16_t CheckedU16(std::span<const uint8_t> bytes, uint64_t at) {
  // The size test comes first so bytes.size() - 2 cannot wrap; in 3 bytes, at 1 reads bytes 1 and
  // 2, and at 2 throws.
  if (bytes.size() < 2 || at > bytes.size() - 2) throw Error("Not a valid PE image: it ends too early");
  return ReadUInt16LE(bytes, static_cast<size_t>(at));
}

uint32_t CheckedU32(std::span<const uint8_t> bytes, uint64_t at) {
  if (bytes.size() < 4 || at > bytes.size() - 4) throw Error("Not a valid PE image: it ends too early");
  return ReadUInt32LE(bytes, static_cast<size_t>(at));
}

uint64_t PeHeaders::RawEnd() const {
  uint64_t end = sizeOfHeaders;
  for (const Section& s : sections) {
    // A section without raw data is skipped, whatever its PointerToRawData holds.
    if (s.sizeOfRawData > 0) end = std::max(end, s.RawEnd());
  }
  return end;
}

PeHeaders ReadPeHeaders(std::span<const uint8_t> image, uint64_t fileSize) {
  Require(image.size() >= 64 && image[0] == 'M' && image[1] == 'Z', "no MZ header");
  const uint32_t peAt = CheckedU32(image, 0x3c);
  Require(CheckedU32(image, peAt) == 0x00004550, "no PE signature");

  PeHeaders pe;
  pe.coffHeader = size_t{peAt} + 4;
  const uint16_t sectionCount = CheckedU16(image, pe.coffHeader + 2);
  pe.pointerToSymbolTable = CheckedU32(image, pe.coffHeader + 8);
  const uint16_t optionalSize = CheckedU16(image, pe.coffHeader + 16);
  // The COFF header is 20 bytes; the section table follows the optional header at the size the
  // COFF header declares.
  pe.optionalHeader = pe.coffHeader + 20;
  pe.sectionTable = pe.optionalHeader + optionalSize;

  const uint16_t magic = CheckedU16(image, pe.optionalHeader);
  Require(magic == kPe32Magic || magic == kPe32PlusMagic, "unknown optional header");
  pe.pe32Plus = magic == kPe32PlusMagic;
  // NumberOfRvaAndSizes lies 16 bytes further in PE32+, whose four stack and heap sizes are 8
  // bytes each instead of 4.
  const size_t directoryCountAt = pe.optionalHeader + (pe.pe32Plus ? 108 : 92);
  pe.directoryTable = directoryCountAt + 4;
  // The declared optional header must reach at least the first directory, so the fields read from
  // it below lie inside it.
  Require(optionalSize >= pe.directoryTable - pe.optionalHeader, "optional header too small");

  pe.sizeOfInitializedData = CheckedU32(image, pe.optionalHeader + 8);
  pe.sectionAlignment = CheckedU32(image, pe.optionalHeader + 32);
  pe.fileAlignment = CheckedU32(image, pe.optionalHeader + 36);
  pe.sizeOfHeaders = CheckedU32(image, pe.optionalHeader + 60);
  Require(IsPowerOfTwo(pe.sectionAlignment) && IsPowerOfTwo(pe.fileAlignment) &&
              pe.fileAlignment <= pe.sectionAlignment && pe.sectionAlignment <= 0x10000000,
          "bad alignment");

  const uint32_t directoryCount = std::min(CheckedU32(image, directoryCountAt), kMaxDirectories);
  Require(pe.directoryTable + 8 * size_t{directoryCount} <= pe.sectionTable, "data directories outside the optional header");
  for (uint32_t i = 0; i < directoryCount; ++i) {
    const size_t at = pe.directoryTable + 8 * size_t{i};
    pe.directories.push_back({CheckedU32(image, at), CheckedU32(image, at + 4)});
  }

  const uint64_t tableEnd = pe.sectionTable + kSectionHeaderSize * uint64_t{sectionCount};
  Require(tableEnd <= pe.sizeOfHeaders && pe.sizeOfHeaders <= image.size(), "section table outside the headers");
  for (size_t i = 0; i < sectionCount; ++i) {
    const Section s = ReadSection(image, pe.SectionHeaderAt(i));
    // Checked against fileSize rather than image.size(), so image may hold only the headers of a
    // longer file.
    Require(s.sizeOfRawData == 0 || s.RawEnd() <= fileSize, "section " + std::to_string(i) + " lies outside the file");
    // As the loader takes them: each section after the one before it in
    // memory. Where they overlap, an address would name two places.
    Require(pe.sections.empty() || s.virtualAddress >= uint64_t{pe.sections.back().virtualAddress} + pe.sections.back().virtualSize,
            "sections " + std::to_string(i - 1) + " and " + std::to_string(i) + " overlap in memory");
    pe.sections.push_back(s);
  }
  return pe;
}

// Takes the first section starting at or below rva whose raw data holds all `size` bytes; the
// zero-filled tail beyond SizeOfRawData does not count. A section at 0x1000 with raw bytes at file
// offset 0x400 maps rva 0x1010 to 0x410.
size_t FileOffsetOfRva(const PeHeaders& pe, uint32_t rva, uint32_t size) {
  for (const Section& s : pe.sections) {
    if (rva < s.virtualAddress) continue;
    const uint64_t inSection = uint64_t{rva} - s.virtualAddress;
    if (inSection + size <= s.sizeOfRawData) return static_cast<size_t>(s.pointerToRawData + inSection);
  }
  throw Error("Not a valid PE image: address " + std::to_string(rva) + " (" + std::to_string(size) +
              " bytes) lies outside the file");
}

std::vector<uint8_t> ImageWithoutOverlay(std::span<const uint8_t> image) {
  const PeHeaders pe = ReadPeHeaders(image);
  // ReadPeHeaders with the image's own length has required RawEnd to lie within it, so the copy
  // stays inside.
  std::vector<uint8_t> out(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(pe.RawEnd()));
  WriteInt32LE(out, pe.PointerToSymbolTableAt(), 0);
  WriteInt32LE(out, pe.PointerToSymbolTableAt() + 4, 0);  // NumberOfSymbols
  if (pe.directories.size() > kSecurityDirectory) {
    WriteInt32LE(out, pe.DirectoryAt(kSecurityDirectory), 0);
    WriteInt32LE(out, pe.DirectoryAt(kSecurityDirectory) + 4, 0);
  }
  return out;
}

void PeWordSum::Add(std::span<const uint8_t> bytes) {
  size_t i = 0;
  // A byte left from the last piece is the low half of a word whose high half is this piece's
  // first byte: 0x01 then 0x02 give 0x0201.
  if (pending_ >= 0 && !bytes.empty()) {
    sum_ += static_cast<uint32_t>(pending_) | uint32_t{bytes[0]} << 8;
    sum_ = (sum_ & 0xFFFF) + (sum_ >> 16);
    pending_ = -1;
    i = 1;
  }
  for (; i + 1 < bytes.size(); i += 2) {
    sum_ += bytes[i] | uint32_t{bytes[i + 1]} << 8;
    sum_ = (sum_ & 0xFFFF) + (sum_ >> 16);
  }
  if (i < bytes.size()) pending_ = bytes[i];
}

uint32_t PeWordSum::Folded() const {
  uint64_t sum = sum_;
  if (pending_ >= 0) {
    // An odd last byte counts as a word whose high byte is zero.
    sum += static_cast<uint32_t>(pending_);
    sum = (sum & 0xFFFF) + (sum >> 16);
  }
  return static_cast<uint32_t>((sum & 0xFFFF) + (sum >> 16));
}

uint32_t CombinedPeChecksum(uint32_t firstSum, uint32_t secondSum, uint64_t fileLength) {
  uint64_t sum = uint64_t{firstSum} + secondSum;
  sum = (sum & 0xFFFF) + (sum >> 16);
  // A second fold takes the carry the first can leave: 0x10000 + 0xFFFF folds to 0x10000, then to
  // 0x0001.
  sum = (sum & 0xFFFF) + (sum >> 16);
  return static_cast<uint32_t>(sum + fileLength);  // the length modulo 2^32, as the system counts it
}

uint32_t PeChecksum(std::span<const uint8_t> image, size_t checkSumAt) {
  // The checksum field counts as zero, whatever it holds; an odd last byte
  // is padded with a zero.
  const auto byteAt = [&](size_t k) -> uint32_t {
    return k >= image.size() || (k >= checkSumAt && k - checkSumAt < 4) ? 0 : image[k];
  };
  uint64_t sum = 0;
  for (size_t i = 0; i < image.size(); i += 2) {
    sum += byteAt(i) | byteAt(i + 1) << 8;
    sum = (sum & 0xFFFF) + (sum >> 16);
  }
  sum = (sum & 0xFFFF) + (sum >> 16);
  return static_cast<uint32_t>(sum + image.size());
}

void WriteSectionHeader(std::span<uint8_t> image, size_t at, const Section& s) {
  std::copy(s.name.begin(), s.name.end(), image.begin() + static_cast<std::ptrdiff_t>(at));
  WriteInt32LE(image, at + 8, static_cast<int32_t>(s.virtualSize));
  WriteInt32LE(image, at + 12, static_cast<int32_t>(s.virtualAddress));
  WriteInt32LE(image, at + 16, static_cast<int32_t>(s.sizeOfRawData));
  WriteInt32LE(image, at + 20, static_cast<int32_t>(s.pointerToRawData));
  std::fill_n(image.begin() + static_cast<std::ptrdiff_t>(at) + 24, 12, uint8_t{0});
  WriteInt32LE(image, at + 36, static_cast<int32_t>(s.characteristics));
}

}  // namespace setup::pe
