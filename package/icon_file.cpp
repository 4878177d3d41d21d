/*
 * Parses an icon file's 6-byte header and its directory entries into IconImage values whose bytes
 * are views into the caller's buffer, checking each image's bounds and format. It also writes
 * those images back as a group directory, whose entries end in a resource ID in place of a file
 * offset. The views last only as long as the caller's buffer.
 */
#include "package/icon_file.h"

#include <algorithm>
#include <string>

#include "base/byte_stream.h"
#include "base/error.h"

namespace setup {
namespace {

constexpr uint16_t kIconType = 1;  // 2 is a cursor file
constexpr uint32_t kDibHeaderSize = 40;
constexpr uint8_t kPngMagic[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

bool IsPng(std::span<const uint8_t> image) {
  return image.size() >= sizeof kPngMagic && std::equal(std::begin(kPngMagic), std::end(kPngMagic), image.begin());
}

bool IsDib(std::span<const uint8_t> image) {
  ByteReader in(image);
  // The first four bytes are read as a header size, and any value of at least 40 counts as a DIB;
  // failed() is checked after the read, so an image shorter than four bytes is refused.
  return in.U32() >= kDibHeaderSize && !in.failed();
}

}  // namespace

std::vector<IconImage> ReadIconFile(std::span<const uint8_t> ico) {
  ByteReader in(ico);
  const uint16_t reserved = in.U16();
  const uint16_t type = in.U16();
  const uint16_t count = in.U16();
  if (in.failed() || reserved != 0 || type != kIconType) throw Error("it is not an icon file (.ico)");
  if (count == 0 || count > kMostIconImages) {
    throw Error("the icon file holds " + std::to_string(count) + " images; from 1 to " +
                std::to_string(kMostIconImages) + " are allowed");
  }
  std::vector<IconImage> images;
  for (uint16_t i = 0; i < count; ++i) {
    IconImage image;
    const uint8_t width = in.U8();
    const uint8_t height = in.U8();
    // A directory byte of 0 means 256, so a 256-pixel image is stored as 256 here.
    image.width = width == 0 ? 256 : width;
    image.height = height == 0 ? 256 : height;
    image.colorCount = in.U8();
    in.U8();  // reserved
    image.planes = in.U16();
    image.bitCount = in.U16();
    const uint32_t size = in.U32();
    const uint32_t offset = in.U32();
    if (in.failed()) throw Error("the icon file's directory is cut short");
    // The offset is checked on its own first, so size > ico.size() - offset cannot wrap; for
    // example, a 1000-byte file with offset 900 allows a size from 1 to 100.
    if (offset > ico.size() || size > ico.size() - offset || size == 0) {
      throw Error("image " + std::to_string(i + 1) + " of the icon file lies outside the file");
    }
    image.bytes = ico.subspan(offset, size);
    if (!IsPng(image.bytes) && !IsDib(image.bytes)) {
      throw Error("image " + std::to_string(i + 1) + " of the icon file is neither a bitmap nor a PNG");
    }
    images.push_back(image);
  }
  return images;
}

std::vector<uint8_t> IconGroupDirectory(const std::vector<IconImage>& images, uint16_t firstId) {
  ByteWriter out;
  out.U16(0);
  out.U16(kIconType);
  out.U16(static_cast<uint16_t>(images.size()));
  uint16_t id = firstId;
  for (const IconImage& image : images) {
    // This is the reverse of the read: any width or height of 256 or more is written as 0.
    out.U8(static_cast<uint8_t>(image.width >= 256 ? 0 : image.width));
    out.U8(static_cast<uint8_t>(image.height >= 256 ? 0 : image.height));
    out.U8(image.colorCount);
    out.U8(0);
    out.U16(image.planes);
    out.U16(image.bitCount);
    out.U32(static_cast<uint32_t>(image.bytes.size()));
    // The entry's last field is a 16-bit resource ID in place of the file's size and offset pair,
    // numbered firstId, firstId + 1, and so on, in image order.
    out.U16(id++);
  }
  return out.Take();
}

}  // namespace setup
