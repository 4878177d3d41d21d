#pragma once
// An icon file (.ico): its images, as mksetup writes them into the
// installer's resources and as the windows choose the one to show.
// Portable.
#include <cstdint>
#include <span>
#include <vector>

namespace setup {

// One image of an icon file, as its directory entry describes it.
struct IconImage {
  int width = 0;   // pixels; the directory's 0 stands for 256
  int height = 0;
  uint8_t colorCount = 0;
  uint16_t planes = 0;
  uint16_t bitCount = 0;
  std::span<const uint8_t> bytes;  // the image: a DIB (BITMAPINFOHEADER first) or a PNG
};

// The most images an icon file may hold here.
inline constexpr size_t kMostIconImages = 64;

// The images of the icon file in `ico` (views into it). Throws setup::Error
// for what is not an icon file (a cursor file among them), one without
// images or with more than kMostIconImages, an image that lies outside the
// file, or one that is neither a DIB nor a PNG.
std::vector<IconImage> ReadIconFile(std::span<const uint8_t> ico);

// The icon group directory (the RT_GROUP_ICON resource) of `images`: the
// same header and entries, each naming its image by resource ID, the first
// `firstId`, then one more for each.
std::vector<uint8_t> IconGroupDirectory(const std::vector<IconImage>& images, uint16_t firstId);

}  // namespace setup
