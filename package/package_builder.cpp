/*
 * Packs the files' bytes into one payload, storing identical contents once, and fills the record's
 * file table to point into it. It then frames the record and the deflated payload as the two
 * package resources. LayOutPackage does the table and the payload, BuildPackage chains it with
 * FramePackage, and DeflateFramed compresses one block at zlib level 9 before framing it with its
 * inflated size.
 */
#include "package/package_builder.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_map>

#include <zlib.h>

#include "base/bytes.h"
#include "base/error.h"
#include "package/checksum.h"
#include "package/framing.h"
#include "package/record.h"

namespace setup {
namespace {

std::string_view View(const std::vector<uint8_t>& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace

PackageLayout LayOutPackage(SetupConfig config, const std::vector<std::vector<uint8_t>>& files) {
  if (files.size() > static_cast<size_t>(kTableCapacity)) {
    throw Error("A package holds at most 256 files, not " + std::to_string(files.size()));
  }
  PackageLayout layout;
  size_t total = 0;
  for (const auto& file : files) total += file.size();
  // The reserve is only a hint. It is skipped when the sum, with duplicates counted, goes beyond
  // int32's range.
  if (total <= static_cast<size_t>(std::numeric_limits<int32_t>::max())) layout.payload.reserve(total);
  // The first file of each content, by a hash of its bytes; a hash shared
  // by different bytes is told apart by comparing them.
  std::unordered_multimap<size_t, size_t> firstOfContent;
  for (size_t i = 0; i < files.size(); ++i) {
    const size_t hash = std::hash<std::string_view>{}(View(files[i]));
    const auto [from, to] = firstOfContent.equal_range(hash);
    const auto same = std::find_if(from, to, [&](const auto& earlier) { return files[earlier.second] == files[i]; });
    SetupFileEntry entry = config.File(static_cast<int>(i));
    entry.size = static_cast<int32_t>(files[i].size());
    if (same != to) {
      // A duplicate takes the offset that SetFile already stored for the earlier file on its own
      // turn. For example, files A, B, A get offsets 0, |A|, 0 and sizes |A|, |B|, |A|.
      entry.offset = config.File(static_cast<int>(same->second)).offset;
    } else {
      // The check comes before appending, so every offset and the end of its bytes fit in int32.
      if (layout.payload.size() + files[i].size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
        throw Error("The files of a package add up to at most 2 GiB");
      }
      entry.offset = static_cast<int32_t>(layout.payload.size());
      layout.payload.insert(layout.payload.end(), files[i].begin(), files[i].end());
      firstOfContent.emplace(hash, i);
    }
    config.SetFile(static_cast<int>(i), entry);
  }
  config.SetInt(field::kFileCount, static_cast<int32_t>(files.size()));
  // The sum is taken over the deduplicated payload, so each distinct content counts once.
  config.SetInt(field::kPackChecksum, static_cast<int32_t>(ByteSum(layout.payload)));
  layout.config = config;
  return layout;
}

PackageResources BuildPackage(SetupConfig config, const std::vector<std::vector<uint8_t>>& files) {
  const PackageLayout layout = LayOutPackage(std::move(config), files);
  return FramePackage(layout.config, layout.payload);
}

PackageResources FramePackage(const SetupConfig& config, std::span<const uint8_t> payload) {
  return {FrameRecord(config), DeflateFramed(payload)};
}

// Declared in framing.h; defined here with the building, so that the
// programs that only read packages link no deflater.
std::vector<uint8_t> DeflateFramed(std::span<const uint8_t> data) {
  // compressBound and compress2 take uLong sizes. This bound keeps the casts lossless where uLong
  // is 32 bits.
  if (data.size() > std::numeric_limits<uint32_t>::max()) throw Error("A package block holds at most 4 GiB");
  uLongf bound = compressBound(static_cast<uLong>(data.size()));
  std::vector<uint8_t> body(bound);
  const int rc = compress2(body.data(), &bound, data.data(), static_cast<uLong>(data.size()), 9);
  if (rc != Z_OK) throw Error("Compression failed (zlib error " + std::to_string(rc) + ")");
  // compress2 wrote the actual compressed length back into bound, so only that prefix of the
  // buffer is framed.
  return FrameBody(data.size(), std::span(body).first(bound));
}

}  // namespace setup
