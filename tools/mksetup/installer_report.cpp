#include "tools/mksetup/installer_report.h"

#include <algorithm>
#include <iterator>
#include <set>
#include <sstream>
#include <utility>
#include <vector>

#include "base/error.h"
#include "base/strings.h"
#include "package/checksum.h"
#include "package/framing.h"
#include "package/product_record.h"
#include "package/record_check.h"
#include "package/setup_config.h"
#include "tools/mksetup/compression.h"
#include "tools/mksetup/description_writer.h"
#include "tools/mksetup/pe_resources.h"
#include "tools/mksetup/version_resource.h"

namespace setup {
namespace {

std::vector<uint8_t> Resource(std::span<const uint8_t> installer, const char* name) {
  auto framed = FindRcdataResource(installer, name);
  if (!framed) throw Error(std::string("The executable has no ") + name + " resource; it is not a packed installer");
  return std::move(*framed);
}

// `read` on the framed bytes of the resource `name`, its errors naming it.
template <typename Read>
auto Decoded(const std::vector<uint8_t>& framed, const char* name, Read read) {
  try {
    return read(framed);
  } catch (const Error& e) {
    throw Error(std::string(name) + ": " + e.what());
  }
}

Compression CompressionOf(const std::vector<uint8_t>& framed) {
  const bool zstd = HoldsZstdFrame(framed);
  return zstd ? Compression::kZstd : Compression::kZlib;
}

// A comment line on the entries that share the bytes of an earlier one
// (the same Offset and Size); nothing when none does.
std::string SharedBytesLine(const SetupConfig& config) {
  std::set<std::pair<int32_t, int32_t>> stretches;
  int shared = 0;
  uint64_t bytes = 0;
  for (int i = 0; i < EntriesInUse(config.FileCount()); ++i) {
    const SetupFileEntry e = config.File(i);
    if (e.size > 0 && !stretches.insert({e.offset, e.size}).second) {
      ++shared;
      bytes += static_cast<uint64_t>(e.size);
    }
  }
  if (shared == 0) return {};
  return "# " + std::to_string(shared) + " file entries share the bytes of an earlier one (" + std::to_string(bytes) +
         " bytes stored once)\n";
}

// A comment line on what Windows' file properties show of the installer:
// its product's name and version, as the version information gives them.
std::string IdentityLine(std::span<const uint8_t> installer) {
  const auto block = FindNumberedResource(installer, kVersionResourceType, 1);
  if (!block) return "# Version information: none\n";
  VersionInfo info;
  try {
    info = ReadVersionResource(*block);
  } catch (const Error& e) {
    return std::string("# Version information: ") + e.what() + "\n";
  }
  std::string line = "# Version information: " + DottedVersion(info.fileVersion);
  for (const char16_t* name : {u"CompanyName", u"ProductName", u"FileDescription"}) {
    const std::u16string* value = info.Find(name);
    if (!value) continue;
    line += ", " + Quoted(Utf8FromUtf16(*value));
  }
  return line + "\n";
}

}  // namespace

InstallerReport ReportInstaller(std::span<const uint8_t> installer) {
  const std::vector<uint8_t> framedRecord = Resource(installer, "SETUPINI");
  const ProductRecord product = Decoded(framedRecord, "SETUPINI", ReadProductRecord);
  const Record& record = product.record;
  const std::vector<uint8_t> framedPayload = Resource(installer, "SETUPPACK");
  const ByteBuffer payload = Decoded(framedPayload, "SETUPPACK", DecodeFramed);
  const Compression compression = CompressionOf(framedPayload);
  const SetupConfig& config = record.config;

  InstallerReport report;
  std::ostringstream out;
  const bool whole = record.inflatedSize >= kConfigSize;
  if (!whole) {
    out << "# SETUPINI holds only " << record.inflatedSize << " of the record's " << kConfigSize
        << " bytes; the rest reads as zero\n";
  }
  const uint32_t sum = ByteSum(payload.span());
  const bool matches = sum == config.PackChecksum();
  out << "# SETUPPACK: " << payload.size() << " bytes, byte sum " << sum << "; PackChecksum " << config.PackChecksum()
      << (matches ? ": matches\n" : ": DOES NOT MATCH\n");
  const std::vector<std::string> problems = FindRecordProblems(config, payload.size());
  out << "# Stored: SETUPINI " << framedRecord.size() << " bytes, SETUPPACK " << framedPayload.size()
      << " bytes (" << CompressionName(compression) << ")\n";
  out << SharedBytesLine(config);
  out << IdentityLine(installer);
  for (const std::string& problem : problems) out << "# Problem: " << problem << "\n";
  out << "\n";
  if (compression != Compression::kZlib) out << "Compression = \"" << CompressionName(compression) << "\"\n";
  out << DescribeRecord(config, product.brand);

  report.text = out.str();
  report.sound = whole && matches && problems.empty();
  return report;
}

}  // namespace setup
