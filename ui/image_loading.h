#pragma once
// Pictures for the window: bitmaps from the executable's resources, and
// the pictures a vendor gives (JPEG decoded by the system, WIC; BMP) as DIB
// sections. The one place where the windows decode pictures.
#include <windows.h>

#include <cstdint>
#include <span>

#include "win/handles.h"

namespace ui {

// The BITMAP resource `id` of the executable, as a DIB section. Throws
// setup::Error when it is missing.
win::UniqueGdiObject LoadBitmapResource(int id);

// The bytes of the RCDATA resource `id` of the executable. Throws
// setup::Error when it is missing.
std::span<const uint8_t> RcDataResource(int id);

// Decodes a JPEG (baseline or progressive, colour or grey) into a 24-bit
// top-down DIB section of the picture's own size, with the system's JPEG
// decoder (WIC, windowscodecs.dll, loaded through COM; no library of ours).
// Throws setup::Error naming the step that failed for data it cannot
// decode.
win::UniqueGdiObject DecodeJpeg(std::span<const uint8_t> jpeg);

// A picture file the windows show (package/picture_format.h: a JPEG, or an
// uncompressed BMP of 24 or 32 bits per pixel) as a top-down DIB section
// of its own size. Throws setup::Error for what that header's reader
// refuses, or data that cannot be decoded.
win::UniqueGdiObject DecodePicture(std::span<const uint8_t> picture);

// The size of a bitmap in pixels; {0, 0} for none.
SIZE BitmapSize(HGDIOBJ bitmap);

}  // namespace ui
