// The vendor's brand (block "BRND") and the files it carries: pictures
// (BMP, JPEG) and an icon, as the windows read them; a brand read is
// written and read again the same.
#include <cstddef>
#include <cstdint>
#include <span>

#include "fuzz/fuzz_target.h"
#include "package/brand.h"
#include "package/icon_file.h"
#include "package/picture_format.h"

using namespace setup;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  fuzz::Refusable([&] {
    const Brand brand = ReadBrand(bytes);
    fuzz::Expect(ReadBrand(WriteBrand(brand)) == brand);
  });
  fuzz::Refusable([&] { (void)ReadPictureInfo(bytes); });
  fuzz::Refusable([&] { (void)ReadIconFile(bytes); });
  return 0;
}
