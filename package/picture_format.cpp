/*
 * Identifies a picture by its first bytes and reads the header facts the installer relies on,
 * throwing setup::Error with a reason for anything else. ReadPictureInfo picks a reader by
 * signature. ReadJpeg walks marker segments until the first frame header. ReadBmp reads the info
 * header, then checks its depth, compression and that the rows lie inside the bytes. Every picture
 * returned has passed CheckSides, so each side is from 1 to kLargestPictureSide.
 */
#include "package/picture_format.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "base/byte_stream.h"
#include "base/error.h"

namespace setup {
namespace {

constexpr size_t kBmpFileHeaderSize = 14;
constexpr uint32_t kBmpInfoHeaderSize = 40;  // BITMAPINFOHEADER; later versions are longer
constexpr uint32_t kBiRgb = 0;

bool StartsWith(std::span<const uint8_t> bytes, std::initializer_list<uint8_t> magic) {
  return bytes.size() >= magic.size() && std::equal(magic.begin(), magic.end(), bytes.begin());
}

void CheckSides(int width, int height) {
  if (width <= 0 || height <= 0 || width > kLargestPictureSide || height > kLargestPictureSide) {
    throw Error("the picture is " + std::to_string(width) + " x " + std::to_string(height) +
                " pixels; each side must be from 1 to " + std::to_string(kLargestPictureSide));
  }
}

// Most significant byte first, as JPEG stores its lengths and sizes; the caller keeps at + 1
// inside `b`.
uint16_t BigEndian16(std::span<const uint8_t> b, size_t at) { return static_cast<uint16_t>(b[at] << 8 | b[at + 1]); }

// A frame header (SOF0 to SOF15 but DHT, JPG and DAC) gives the size.
bool IsFrameMarker(uint8_t m) { return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC; }
// Markers that stand alone, without a length.
bool IsStandaloneMarker(uint8_t m) { return m == 0x01 || (m >= 0xD0 && m <= 0xD8); }

PictureInfo ReadJpeg(std::span<const uint8_t> b) {
  size_t at = 2;  // after SOI
  // A segment starts with 0xFF, a marker byte and, for most markers, a 16-bit length; the loop
  // needs those four bytes in hand before it reads any of them.
  while (at + 4 <= b.size()) {
    if (b[at] != 0xFF) throw Error("the JPEG data is damaged: no marker where one belongs");
    const uint8_t marker = b[at + 1];
    if (marker == 0xFF) {  // fill byte before a marker
      ++at;
      continue;
    }
    if (IsStandaloneMarker(marker)) {
      at += 2;
      continue;
    }
    if (marker == 0xD9 || marker == 0xDA) break;  // the end, or the pixels before any frame header
    const uint16_t length = BigEndian16(b, at + 2);
    // The length counts its own two bytes, so below 2 is impossible, and above what follows the
    // marker runs past the end; either stops the walk with the no-frame-header error.
    if (length < 2 || length > b.size() - at - 2) break;
    if (IsFrameMarker(marker)) {
      // Height sits at at + 5 because at + 4 holds the sample precision. With length at least 7
      // and within the bytes, at + 9 is at most b.size(), so the width's bytes at at + 7 and at +
      // 8 are inside.
      if (length < 7) break;
      PictureInfo info;
      info.format = PictureFormat::kJpeg;
      info.height = BigEndian16(b, at + 5);
      info.width = BigEndian16(b, at + 7);
      CheckSides(info.width, info.height);
      return info;
    }
    // Skips the marker and the segment, e.g. an APP0 of length 16 at offset 2 moves `at` to 20.
    at += 2 + size_t{length};
  }
  throw Error("the JPEG data holds no frame header (it is damaged or cut short)");
}

PictureInfo ReadBmp(std::span<const uint8_t> b) {
  ByteReader in(b);
  in.Bytes(10);  // "BM", the file size and two reserved words, which nothing reads
  const uint32_t pixelOffset = in.U32();
  const uint32_t headerSize = in.U32();
  const int32_t width = in.I32();
  const int32_t height = in.I32();
  const uint16_t planes = in.U16();
  const uint16_t bitCount = in.U16();
  const uint32_t compression = in.U32();
  // A headerSize of 40 or more also accepts longer info headers, since only the BITMAPINFOHEADER
  // fields at their start are read.
  if (in.failed() || headerSize < kBmpInfoHeaderSize || planes != 1) {
    throw Error("the BMP header is damaged or of an old kind (a BITMAPINFOHEADER is needed)");
  }
  if (compression != kBiRgb || (bitCount != 24 && bitCount != 32)) {
    throw Error("the BMP is of " + std::to_string(bitCount) +
                " bits per pixel or compressed; the installer shows uncompressed BMPs of 24 or 32 bits per pixel");
  }
  PictureInfo info;
  info.format = PictureFormat::kBmp;
  info.width = width;
  info.topDown = height < 0;
  // INT32_MIN has no positive int32 counterpart, so it becomes 0 and CheckSides rejects it.
  info.height = height == INT32_MIN ? 0 : (height < 0 ? -height : height);
  CheckSides(info.width, info.height);
  info.bitCount = bitCount;
  // Rows are padded to whole 32-bit words: width 5 at 24 bits is 120 bits, (120 + 31) / 32 = 4
  // words, a stride of 16 bytes.
  info.stride = (static_cast<size_t>(info.width) * bitCount + 31) / 32 * 4;
  info.pixelOffset = pixelOffset;
  const size_t rows = info.stride * static_cast<size_t>(info.height);
  // pixelOffset is compared with b.size() before the subtraction, so it cannot wrap. With both
  // sides at most 4096 and 32 bits per pixel, rows is at most 64 MiB.
  if (pixelOffset < kBmpFileHeaderSize + kBmpInfoHeaderSize || pixelOffset > b.size() || rows > b.size() - pixelOffset) {
    throw Error("the BMP's rows run past the end of its file");
  }
  return info;
}

}  // namespace

// PNG and GIF are recognised only so that the error can name the format.
PictureInfo ReadPictureInfo(std::span<const uint8_t> bytes) {
  if (StartsWith(bytes, {0xFF, 0xD8, 0xFF})) return ReadJpeg(bytes);
  if (StartsWith(bytes, {'B', 'M'})) return ReadBmp(bytes);
  if (StartsWith(bytes, {0x89, 'P', 'N', 'G'})) {
    throw Error("it is a PNG picture; the installer shows JPEG and BMP pictures: save it as one of those");
  }
  if (StartsWith(bytes, {'G', 'I', 'F', '8'})) {
    throw Error("it is a GIF picture; the installer shows JPEG and BMP pictures: save it as one of those");
  }
  throw Error("it is not a picture the installer shows (a JPEG, or a BMP of 24 or 32 bits per pixel)");
}

}  // namespace setup
