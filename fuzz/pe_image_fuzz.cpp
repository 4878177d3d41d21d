// A PE image as mksetup takes a stub or an installer and as the installer
// finds where its own image ends: its headers, the end of its image, its
// resources (the package's, the version information), and a resource
// written into it.
#include <cstddef>
#include <cstdint>
#include <span>

#include "fuzz/fuzz_target.h"
#include "package/pe_image.h"
#include "tools/mksetup/pe_resources.h"
#include "tools/mksetup/version_resource.h"

using namespace setup;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> image(data, size);
  fuzz::Refusable([&] { (void)pe::ReadPeHeaders(image); });
  fuzz::Refusable([&] { (void)pe::ImageWithoutOverlay(image); });
  fuzz::Refusable([&] { (void)FindRcdataResource(image, "SETUPINI"); });
  fuzz::Refusable([&] {
    for (const ResourceIdLanguages& version : NumberedResources(image, 16)) {
      if (const auto block = FindNumberedResource(image, 16, version.id)) (void)ReadVersionResource(*block);
    }
  });
  fuzz::Refusable([&] {
    const std::vector<uint8_t> changed = AddRcdataResources(image, {{"SETUPINI", {1, 2, 3}}});
    const auto found = FindRcdataResource(changed, "SETUPINI");
    fuzz::Expect(found && *found == std::vector<uint8_t>{1, 2, 3});
  });
  return 0;
}
