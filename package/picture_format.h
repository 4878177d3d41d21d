#pragma once
// The pictures a vendor may give the windows (the licence picture, the
// finished page's picture): which file formats the installer shows, and
// the facts of a picture's header that mksetup checks and the installer
// relies on. Portable: the installer decodes the pixels (ui/image_loading.h).
#include <cstddef>
#include <cstdint>
#include <span>

namespace setup {

enum class PictureFormat {
  kJpeg,  // baseline or progressive, colour or grey
  kBmp,   // uncompressed, 24 or 32 bits per pixel
};

struct PictureInfo {
  PictureFormat format = PictureFormat::kJpeg;
  int width = 0;
  int height = 0;
  // kBmp only: where the rows lie and how.
  int bitCount = 0;       // 24 or 32
  bool topDown = false;   // rows stored from the top (a negative height)
  size_t pixelOffset = 0; // the first stored row
  size_t stride = 0;      // bytes per stored row, a multiple of 4
};

// No side of a picture is longer; the windows show at most 217 x 89 of it.
inline constexpr int kLargestPictureSide = 4096;

// Reads the header of a picture in `bytes`. Throws setup::Error saying why
// it is not one the windows show: another format (a PNG or GIF is named as
// such), a BMP that is compressed, of another depth or whose rows run past
// the end, a JPEG without a frame header, a side of 0 or more than
// kLargestPictureSide pixels.
PictureInfo ReadPictureInfo(std::span<const uint8_t> bytes);

}  // namespace setup
