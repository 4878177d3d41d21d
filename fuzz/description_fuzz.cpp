// A product's description (TOML) as mksetup reads and checks it.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_target.h"
#include "tools/mksetup/description.h"

using namespace setup;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Refusable([&] {
    (void)ParseDescription(std::string_view(reinterpret_cast<const char*>(data), size), "product.toml");
  });
  return 0;
}
