// The product key's list of the keys its installations created, one per
// line as the registry holds it: each read back; one that reads is
// written again the same.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_target.h"
#include "package/installation.h"

using namespace setup;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  while (!text.empty()) {
    const size_t end = std::min(text.find('\n'), text.size());
    if (const auto key = ParseCreatedKey(text.substr(0, end))) fuzz::Expect(ParseCreatedKey(CreatedKeyText(*key)) == key);
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  return 0;
}
