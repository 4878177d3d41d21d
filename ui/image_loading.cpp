#include "ui/image_loading.h"

#include <wincodec.h>

#include <cstring>
#include <string>

#include "base/error.h"
#include "package/picture_format.h"
#include "win/resources.h"

namespace ui {
namespace {

// The system's JPEG decoder (WIC), its factory, and the pixel format of a
// 24-bit DIB (blue, green, red), named here rather than taken from a
// library of GUIDs.
constexpr GUID kImagingFactory = {0xcacaf262, 0x9370, 0x4615, {0xa1, 0x3b, 0x9f, 0x55, 0x39, 0xda, 0x4c, 0x0a}};
constexpr GUID kJpegFormat = {0x19e4a5aa, 0x5662, 0x4fc5, {0xa0, 0xc0, 0x17, 0x58, 0x02, 0x8e, 0x10, 0x57}};
constexpr GUID kBgr24 = {0x6fddc324, 0x4e03, 0x4bfe, {0xb1, 0x85, 0x3d, 0x77, 0x76, 0x8d, 0xc9, 0x0c}};
// Far beyond any picture of the window; keeps the row arithmetic small.
constexpr UINT kLargestSide = 8192;

// The message names the step and the system's code, in hex as the
// system's documentation lists them (spelt out here: printf would bring
// its whole formatter into the program).
[[noreturn]] void Fail(const char* what, HRESULT hr) {
  std::string code = "0x";
  for (int shift = 28; shift >= 0; shift -= 4) code += "0123456789ABCDEF"[(static_cast<DWORD>(hr) >> shift) & 0xF];
  throw setup::Error(std::string("cannot decode a JPEG picture: ") + what + " (" + code + ")");
}

void Check(HRESULT hr, const char* what) {
  if (FAILED(hr)) Fail(what, hr);
}

HMODULE OwnModule() { return GetModuleHandleW(nullptr); }

// A top-down DIB section of `width` x `height` at `bitCount` bits per
// pixel (rows padded to 4 bytes, as a BMP file's); `bits` receives its
// pixels.
win::UniqueGdiObject TopDownDib(int width, int height, int bitCount, void** bits) {
  BITMAPINFO bmi{};
  bmi.bmiHeader.biSize = sizeof bmi.bmiHeader;
  bmi.bmiHeader.biWidth = width;
  bmi.bmiHeader.biHeight = -height;
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = static_cast<WORD>(bitCount);
  bmi.bmiHeader.biCompression = BI_RGB;
  win::UniqueGdiObject bitmap(CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, bits, nullptr, 0));
  if (!bitmap) throw setup::Error("cannot make a bitmap for a picture");
  return bitmap;
}

// The rows of a BMP file, copied top-down (the header's reader has checked
// that they lie in the file).
win::UniqueGdiObject DecodeBmp(std::span<const uint8_t> bmp, const setup::PictureInfo& info) {
  void* bits = nullptr;
  win::UniqueGdiObject bitmap = TopDownDib(info.width, info.height, info.bitCount, &bits);
  auto* out = static_cast<uint8_t*>(bits);
  for (int row = 0; row < info.height; ++row) {
    const int stored = info.topDown ? row : info.height - 1 - row;
    const size_t from = info.pixelOffset + info.stride * static_cast<size_t>(stored);
    std::memcpy(out + info.stride * static_cast<size_t>(row), bmp.data() + from, info.stride);
  }
  return bitmap;
}

}  // namespace

win::UniqueGdiObject LoadBitmapResource(int id) {
  HANDLE bitmap = LoadImageW(OwnModule(), MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION);
  if (!bitmap) throw setup::Error("missing bitmap resource " + std::to_string(id));
  return win::UniqueGdiObject(static_cast<HGDIOBJ>(bitmap));
}

std::span<const uint8_t> RcDataResource(int id) { return win::RcData(OwnModule(), MAKEINTRESOURCEW(id)); }

win::UniqueGdiObject DecodePicture(std::span<const uint8_t> picture) {
  const setup::PictureInfo info = setup::ReadPictureInfo(picture);
  if (info.format == setup::PictureFormat::kBmp) return DecodeBmp(picture, info);
  return DecodeJpeg(picture);
}

win::UniqueGdiObject DecodeJpeg(std::span<const uint8_t> jpeg) {
  // COM for this call, in whatever apartment the thread is already in.
  const win::ComInit com;
  if (!com.ok() && com.result() != RPC_E_CHANGED_MODE) Fail("COM cannot start", com.result());
  win::ComPtr<IWICImagingFactory> factory;
  Check(CoCreateInstance(kImagingFactory, nullptr, CLSCTX_INPROC_SERVER, __uuidof(IWICImagingFactory), factory.put_void()),
        "the system's imaging factory is missing");
  win::ComPtr<IWICStream> stream;
  Check(factory->CreateStream(stream.put()), "no stream");
  Check(stream->InitializeFromMemory(const_cast<BYTE*>(jpeg.data()), static_cast<DWORD>(jpeg.size())), "no stream");
  win::ComPtr<IWICBitmapDecoder> decoder;
  Check(factory->CreateDecoder(kJpegFormat, nullptr, decoder.put()), "the system has no JPEG decoder");
  Check(decoder->Initialize(stream.get(), WICDecodeMetadataCacheOnDemand), "not a JPEG");
  win::ComPtr<IWICBitmapFrameDecode> frame;
  Check(decoder->GetFrame(0, frame.put()), "no picture");
  win::ComPtr<IWICFormatConverter> converter;
  Check(factory->CreateFormatConverter(converter.put()), "no converter");
  Check(converter->Initialize(frame.get(), kBgr24, WICBitmapDitherTypeNone, nullptr, 0.0, WICBitmapPaletteTypeCustom),
        "its pixels cannot be converted");
  UINT width = 0, height = 0;
  Check(converter->GetSize(&width, &height), "no size");
  if (width == 0 || height == 0 || width > kLargestSide || height > kLargestSide) Fail("its size is out of range", E_FAIL);

  void* bits = nullptr;
  win::UniqueGdiObject bitmap = TopDownDib(static_cast<int>(width), static_cast<int>(height), 24, &bits);
  const UINT stride = (width * 3 + 3) & ~3u;  // DIB rows are whole multiples of 4 bytes
  Check(converter->CopyPixels(nullptr, stride, stride * height, static_cast<BYTE*>(bits)), "its pixels cannot be read");
  return bitmap;
}

SIZE BitmapSize(HGDIOBJ bitmap) {
  BITMAP info{};
  if (!bitmap || !GetObjectW(bitmap, sizeof info, &info)) return {0, 0};
  return {info.bmWidth, info.bmHeight < 0 ? -info.bmHeight : info.bmHeight};
}

}  // namespace ui
