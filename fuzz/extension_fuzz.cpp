// The record's extension: its tagged blocks walked, each block of ours
// read. The first block's tag is taken as known whatever it is, so that
// the walk is fuzzed, not only the refusal of an unknown tag; written
// again, the blocks read the same.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "fuzz/fuzz_target.h"
#include "package/appended_payload.h"
#include "package/record_extension.h"

using namespace setup;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  fuzz::Refusable([&] { (void)ReadExtension(bytes); });
  if (size >= 12) {
    ExtensionTag tag;
    std::copy_n(bytes.begin() + 8, tag.size(), tag.begin());
    const ExtensionTag known[] = {tag, extension_tag::kFiles};
    fuzz::Refusable([&] {
      const RecordExtension extension = ReadExtension(bytes, known);
      fuzz::Expect(ReadExtension(WriteExtension(extension), known).blocks() == extension.blocks());
    });
  }
  fuzz::Refusable([&] {
    const AppendedPayload appended = ReadAppendedPayload(bytes);
    fuzz::Expect(ReadAppendedPayload(WriteAppendedPayload(appended)) == appended);
  });
  return 0;
}
