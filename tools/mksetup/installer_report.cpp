/*
 * Produces the text and verdict of `mksetup --inspect`. ReadImage loads only the PE image, from
 * its headers to the end of its sections' raw data; SETUPINI is taken from it, and so is SETUPPACK
 * unless the record says the payload lies after the image, in which case that payload is read as a
 * range of the file. CheckPayload's byte sum is compared with PackChecksum and FindRecordProblems
 * lists the record's problems. Comment lines on storage, the extension, shared bytes and version
 * information then precede the description DescribeRecord writes.
 */
#include "tools/mksetup/installer_report.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <iterator>
#include <set>
#include <sstream>
#include <utility>
#include <vector>

#include "base/error.h"
#include "base/strings.h"
#include "package/checksum.h"
#include "package/framing.h"
#include "package/payload.h"
#include "package/product_record.h"
#include "package/record_check.h"
#include "package/resource_names.h"
#include "tools/mksetup/description_writer.h"
#include "tools/mksetup/file_io.h"
#include "package/pe_image.h"
#include "tools/mksetup/pe_resources.h"
#include "tools/mksetup/version_resource.h"

namespace setup {
namespace {

namespace fs = std::filesystem;

// The first bytes read to find the headers' size.
constexpr uint64_t kHeadersRead = 64 * 1024;

// The installer's image: its headers and every section's bytes.
struct InstallerImage {
  std::vector<uint8_t> bytes;
  uint64_t fileSize = 0;
};

InstallerImage ReadImage(const fs::path& path) {
  InputFile file(path);
  InstallerImage image;
  image.fileSize = file.Size();
  // A file shorter than the first read is read whole; the headers give where the image's last
  // section ends.
  std::vector<uint8_t> headers(static_cast<size_t>(std::min(image.fileSize, kHeadersRead)));
  file.ReadAt(0, headers);
  const uint64_t end = pe::ReadPeHeaders(headers, image.fileSize).RawEnd();
  // The image is held in memory whole, so ends beyond 4 GiB are refused before the size_t cast.
  if (end > std::numeric_limits<uint32_t>::max()) throw Error("Not a valid PE image: its sections end beyond 4 GiB");
  image.bytes.resize(static_cast<size_t>(end));
  // The second read starts at 0 again, so the bytes hold the headers too and resource lookups see
  // a full image.
  file.ReadAt(0, image.bytes);
  return image;
}

std::vector<uint8_t> Resource(std::span<const uint8_t> image, const char* name) {
  auto framed = FindRcdataResource(image, name);
  // A missing resource means the file is a PE image but not a packed installer.
  if (!framed) throw Error(std::string("The executable has no ") + name + " resource; it is not a packed installer");
  return std::move(*framed);
}

// `read` with its errors naming `what`.
template <typename Read>
auto Named(const std::string& what, Read read) {
  // Only setup::Error is prefixed, for example "SETUPINI: " plus its message; other exceptions
  // pass through unchanged.
  try {
    return read();
  } catch (const Error& e) {
    throw Error(what + ": " + e.what());
  }
}

// A comment line on the entries that share the bytes of an earlier one
// (the same Offset and Size); nothing when none does.
std::string SharedBytesLine(const ProductRecord& record) {
  std::set<std::pair<int64_t, int64_t>> stretches;
  size_t shared = 0;
  uint64_t bytes = 0;
  for (size_t i = 0; i < record.FileCount(); ++i) {
    const ProductFile e = record.File(i);
    // Empty entries are skipped since they share no bytes. Three entries at offset 0 with size 100
    // give shared 2 and bytes 200: the first insert succeeds, the next two find the pair present.
    if (e.size > 0 && !stretches.insert({e.offset, e.size}).second) {
      ++shared;
      bytes += static_cast<uint64_t>(e.size);
    }
  }
  if (shared == 0) return {};
  return "# " + std::to_string(shared) + " file entries share the bytes of an earlier one (" + std::to_string(bytes) +
         " bytes stored once)\n";
}

// Where the record's extension keeps entries, when it does.
std::string ExtensionLine(const ProductRecord& record) {
  std::vector<std::string> parts;
  if (record.FilesInExtension()) parts.push_back("every file entry (" + std::to_string(record.FileCount()) + ")");
  // Only the tables' overflow beyond kTableCapacity lives in the extension; the count shown is the
  // overflow alone.
  if (record.ShortcutCount() > kTableCapacity) {
    parts.push_back("shortcuts after the first 256 (" + std::to_string(record.ShortcutCount() - kTableCapacity) + ")");
  }
  if (record.RegValueCount() > kTableCapacity) {
    parts.push_back("extra values after the first 256 (" + std::to_string(record.RegValueCount() - kTableCapacity) + ")");
  }
  if (record.appendedPayload()) parts.push_back("where the payload lies");
  if (parts.empty()) return {};
  std::string line = "# The record's extension holds";
  // The first part follows a space, each later one a comma.
  for (size_t i = 0; i < parts.size(); ++i) line += (i == 0 ? " " : ", ") + parts[i];
  return line + "\n";
}

// A comment line on what Windows' file properties show of the installer:
// its product's name and version, as the version information gives them.
std::string IdentityLine(std::span<const uint8_t> installer) {
  // Resource 1 is the id IdentityResources writes, so a branded installer's block is the one
  // found.
  const auto block = FindNumberedResource(installer, kVersionResourceType, 1);
  if (!block) return "# Version information: none\n";
  VersionInfo info;
  try {
    info = ReadVersionResource(*block);
  } catch (const Error& e) {
    return std::string("# Version information: ") + e.what() + "\n";
  }
  std::string line = "# Version information: " + DottedVersion(info.fileVersion);
  // Only these three strings are shown, in this order and quoted; a missing one is left out.
  for (const char16_t* name : {u"CompanyName", u"ProductName", u"FileDescription"}) {
    const std::u16string* value = info.Find(name);
    if (!value) continue;
    line += ", " + Quoted(Utf8FromUtf16(*value));
  }
  return line + "\n";
}

}  // namespace

InstallerReport ReportInstaller(const fs::path& installer) {
  const InstallerImage image = ReadImage(installer);
  const std::vector<uint8_t> framedRecord = Resource(image.bytes, kConfigResourceName);
  const ProductRecord record = Named(kConfigResourceName, [&] { return ReadProductRecord(framedRecord); });
  const SetupConfig& config = record.config;

  // The payload: SETUPPACK in the image, or the body after it.
  Payload payload;
  std::string where, stored;
  std::vector<uint8_t> framedPayload;
  if (const auto& appended = record.appendedPayload()) {
    where = "The payload after the image";
    // The appended payload begins right at the image's end, the raw end of its sections.
    const uint64_t start = image.bytes.size();
    // With a file of 1000 bytes, an image of 800 and a storedSize of 300, only 200 bytes follow
    // the image and the error says so.
    if (appended->storedSize > image.fileSize - start) {
      throw Error(where + " is cut short: the file holds " + std::to_string(image.fileSize - start) + " of its " +
                  std::to_string(appended->storedSize) + " bytes");
    }
    // The payload is read from the installer file at `start` rather than loaded with the image.
    payload = AppendedPayloadOf(*appended, std::make_shared<FileBytes>(installer, start, appended->storedSize));
    stored = "the payload " + std::to_string(appended->storedSize) + " bytes after the image";
  } else {
    where = kPayloadResourceName;
    framedPayload = Resource(image.bytes, kPayloadResourceName);
    payload = Named(where, [&] { return FramedPayload(std::make_shared<MemoryBytes>(framedPayload)); });
    stored = std::string(kPayloadResourceName) + " " + std::to_string(framedPayload.size()) + " bytes";
  }
  // Reading the payload through once gives its byte sum; any error is prefixed with where the
  // payload lies.
  const uint32_t sum = Named(where, [&] { return CheckPayload(payload); });

  InstallerReport report;
  std::ostringstream out;
  // A record block shorter than kConfigSize still reads, but the report is then not sound.
  const bool whole = record.blockSize >= kConfigSize;
  if (!whole) {
    out << "# SETUPINI holds only " << record.blockSize << " of the record's " << kConfigSize
        << " bytes; the rest reads as zero\n";
  }
  // A mismatch does not throw: it is reported and makes the report unsound.
  const bool matches = sum == config.PackChecksum();
  out << "# " << where << ": " << payload.size << " bytes, byte sum " << sum << "; PackChecksum " << config.PackChecksum()
      << (matches ? ": matches\n" : ": DOES NOT MATCH\n");
  const std::vector<std::string> problems = FindRecordProblems(record, payload.size);
  out << "# Stored: SETUPINI " << framedRecord.size() << " bytes, " << stored << " (" << CodecWord(payload.codec)
      << ")" << (record.appendedPayload() ? ", its SHA-256 matches the record's" : "") << "\n";
  if (const auto& appended = record.appendedPayload();
      appended && FitsPayloadResource(appended->size, appended->storedSize)) {
    out << "# The payload would fit SETUPPACK: packed with --payload-after-image\n";
  }
  out << ExtensionLine(record);
  out << SharedBytesLine(record);
  out << IdentityLine(image.bytes);
  for (const std::string& problem : problems) out << "# Problem: " << problem << "\n";
  out << "\n";
  // zlib gets no line; any other codec is written as a Compression setting ahead of the
  // description.
  if (payload.codec != PayloadCodec::kZlib) out << "Compression = \"" << CodecWord(payload.codec) << "\"\n";
  out << DescribeRecord(record);

  report.text = out.str();
  // A missing or unreadable version block does not count against soundness.
  report.sound = whole && matches && problems.empty();
  return report;
}

}  // namespace setup
