// The pictures and icon files a vendor may give: the formats the installer
// shows, the facts of their headers, and the files refused with a reason.
#include "package/picture_format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/byte_stream.h"
#include "base/error.h"
#include "package/icon_file.h"
#include "tests/support/native_files.h"

namespace setup {
namespace {

using testing_support::SourceFileBytes;

// A BMP file of `width` x `height` (negative: top-down rows) with
// `bitCount` bits per pixel, its rows `rowBytesMissing` short of what they
// need (no rows at all for a height beyond any picture's).
std::vector<uint8_t> Bmp(int32_t width, int32_t height, uint16_t bitCount, uint32_t compression = 0,
                         size_t rowBytesMissing = 0) {
  const size_t stride = (static_cast<size_t>(width) * bitCount + 31) / 32 * 4;
  const int64_t tall = height < 0 ? -int64_t{height} : height;
  const size_t rows = tall > 4096 ? 0 : stride * static_cast<size_t>(tall);
  ByteWriter out;
  out.U8('B');
  out.U8('M');
  out.U32(static_cast<uint32_t>(54 + rows));
  out.U32(0);
  out.U32(54);
  out.U32(40);
  out.I32(width);
  out.I32(height);
  out.U16(1);
  out.U16(bitCount);
  out.U32(compression);
  for (int i = 0; i < 5; ++i) out.U32(0);
  std::vector<uint8_t> bytes = out.Take();
  bytes.resize(bytes.size() + rows - rowBytesMissing, 0x55);
  return bytes;
}

// A JPEG made of its start marker, an APP0 segment and a frame header.
std::vector<uint8_t> JpegHeader(uint16_t width, uint16_t height, uint8_t frameMarker = 0xC2) {
  return {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x04, 'J', 'F',  0xFF, 0xFF, frameMarker, 0x00,
          0x0B, 0x08, static_cast<uint8_t>(height >> 8), static_cast<uint8_t>(height),
          static_cast<uint8_t>(width >> 8), static_cast<uint8_t>(width), 0x01, 0x01, 0x11, 0x00};
}

TEST(PictureFormat, ReadsTheSizeOfWhatTheWindowsShow) {
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    PictureFormat format;
    int width, height;
  } cases[] = {
      {"the licence picture (a JPEG)", SourceFileBytes("assets/licence.jpg"), PictureFormat::kJpeg, 220, 98},
      {"the finished picture (a BMP, rows bottom-up)", SourceFileBytes("assets/finished.bmp"), PictureFormat::kBmp, 48, 48},
      {"a progressive JPEG, after fill bytes", JpegHeader(300, 120), PictureFormat::kJpeg, 300, 120},
      {"a BMP of 32 bits, rows top-down", Bmp(3, -2, 32), PictureFormat::kBmp, 3, 2},
      {"the largest side", Bmp(kLargestPictureSide, 1, 24), PictureFormat::kBmp, kLargestPictureSide, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const PictureInfo info = ReadPictureInfo(c.bytes);
    EXPECT_EQ(info.format, c.format);
    EXPECT_EQ(info.width, c.width);
    EXPECT_EQ(info.height, c.height);
  }
  const PictureInfo bmp = ReadPictureInfo(Bmp(3, -2, 24));
  EXPECT_TRUE(bmp.topDown);
  EXPECT_EQ(bmp.stride, 12u);
  EXPECT_EQ(bmp.pixelOffset, 54u);
}

TEST(PictureFormat, RefusesWhatTheInstallerCannotShowSayingWhy) {
  std::vector<uint8_t> cutJpeg = SourceFileBytes("assets/licence.jpg");
  cutJpeg.resize(20);
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* message;
  } cases[] = {
      {"a PNG", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0}, "it is a PNG picture"},
      {"a GIF", {'G', 'I', 'F', '8', '9', 'a'}, "it is a GIF picture"},
      {"text", {'h', 'e', 'l', 'l', 'o'}, "not a picture the installer shows"},
      {"nothing", {}, "not a picture"},
      {"a JPEG cut before its frame header", cutJpeg, "no frame header"},
      {"a JPEG of no width", JpegHeader(0, 10), "each side must be from 1 to 4096"},
      {"a JPEG side too long", JpegHeader(5000, 10), "5000 x 10 pixels"},
      {"a BMP of 8 bits", Bmp(4, 4, 8), "of 8 bits per pixel"},
      {"a compressed BMP", Bmp(4, 4, 32, 3), "compressed"},
      {"a BMP whose rows run past the end", Bmp(4, 4, 24, 0, 1), "rows run past the end"},
      {"a BMP too wide", Bmp(kLargestPictureSide + 1, 1, 24), "each side must be"},
      {"a BMP of the lowest height", Bmp(1, INT32_MIN, 24), "each side must be"},
      {"a BMP header cut short", {'B', 'M', 0, 0, 0, 0}, "header is damaged"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      ReadPictureInfo(c.bytes);
      ADD_FAILURE() << "accepted";
    } catch (const Error& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

TEST(IconFile, ReadsItsImagesAndTheirGroupDirectory) {
  const std::vector<uint8_t> ico = SourceFileBytes("assets/setup.ico");
  const std::vector<IconImage> images = ReadIconFile(ico);
  ASSERT_EQ(images.size(), 3u);
  EXPECT_EQ(images[0].width, 16);
  EXPECT_EQ(images[2].height, 48);
  // The group directory: the file's header and entries, each 14 bytes,
  // naming its image by ID instead of by offset.
  const std::vector<uint8_t> group = IconGroupDirectory(images, 7);
  ASSERT_EQ(group.size(), 6u + 3 * 14);
  EXPECT_TRUE(std::equal(group.begin(), group.begin() + 6, ico.begin()));
  for (size_t i = 0; i < images.size(); ++i) {
    const size_t entry = 6 + 14 * i;
    EXPECT_TRUE(std::equal(group.begin() + static_cast<std::ptrdiff_t>(entry),
                           group.begin() + static_cast<std::ptrdiff_t>(entry + 12),
                           ico.begin() + static_cast<std::ptrdiff_t>(6 + 16 * i)));
    EXPECT_EQ(group[entry + 12] | group[entry + 13] << 8, static_cast<int>(7 + i));
  }
}

TEST(IconFile, RefusesWhatIsNotAnIconFile) {
  const std::vector<uint8_t> ico = SourceFileBytes("assets/setup.ico");
  std::vector<uint8_t> cursor = ico, empty = ico, outside = ico, odd = ico;
  cursor[2] = 2;
  empty[4] = 0;
  outside[6 + 12] = 0xFF;  // the first image's offset beyond the file
  outside[6 + 15] = 0x7F;
  const uint32_t firstOffset = ico[18] | ico[19] << 8 | ico[20] << 16 | static_cast<uint32_t>(ico[21]) << 24;
  odd[firstOffset] = 7;  // neither a DIB's header size nor a PNG's signature
  odd[firstOffset + 1] = 0;
  std::vector<uint8_t> cut(ico.begin(), ico.begin() + 20);
  for (const auto& bytes : {cursor, empty, outside, odd, cut}) EXPECT_THROW(ReadIconFile(bytes), Error);
}

}  // namespace
}  // namespace setup
