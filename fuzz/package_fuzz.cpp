// libFuzzer target: a framed record block and a framed payload block (zlib
// or zstd), as an attacker could put them into an installer or an install
// folder. Reading the record, decoding the payload, judging the record and
// describing and planning its installation and removal, reading the
// vendor's brand and its pictures must never read outside a buffer; a
// record (and a brand) read back from its own framing is the same.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "base/error.h"
#include "package/checksum.h"
#include "package/brand.h"
#include "package/framing.h"
#include "package/icon_file.h"
#include "package/installation.h"
#include "package/picture_format.h"
#include "package/product_record.h"
#include "package/record.h"
#include "package/record_check.h"
#include "package/record_extension.h"
#include "package/setup_config.h"
#include "uninstall/uninstall_plan.h"

using namespace setup;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The first two bytes split the input into the record and the payload.
  if (size < 2) return 0;
  const size_t split = 2 + ((data[0] | data[1] << 8) % (size - 1));
  const std::span<const uint8_t> all(data, size);
  const auto recordBlock = all.subspan(2, split - 2);
  const auto payloadBlock = all.subspan(split);

  Record record;
  bool read = false;
  try {
    record = ReadRecord(recordBlock);
    read = true;
  } catch (const Error&) {
  }
  uint64_t payloadSize = 0;
  try {
    const ByteBuffer payload = DecodeFramed(payloadBlock);
    payloadSize = payload.size();
    (void)ByteSum(payload.span());
  } catch (const Error&) {
  }

  // Any tag the input names is taken as known, so that the blocks' walk is
  // fuzzed too, not only the refusal of an unknown tag.
  if (record.extension.size() >= 12) {
    ExtensionTag tag;
    std::copy_n(record.extension.begin() + 8, tag.size(), tag.begin());
    const ExtensionTag known[] = {tag, {'F', 'I', 'L', 'E'}};
    try {
      const RecordExtension extension = ReadExtension(record.extension, known);
      if (ReadExtension(WriteExtension(extension), known).blocks() != extension.blocks()) std::abort();
    } catch (const Error&) {
    }
  }

  // The brand as every program reads it, and written back; its reader and
  // the readers of its pictures on the payload's bytes too.
  try {
    const ProductRecord product = ReadProductRecord(recordBlock);
    if (ReadProductRecord(FrameProductRecord(product.record.config, product.brand)).brand != product.brand) std::abort();
  } catch (const Error&) {
  }
  for (const auto reader : {+[](std::span<const uint8_t> b) { (void)ReadBrand(b); },
                            +[](std::span<const uint8_t> b) { (void)ReadPictureInfo(b); },
                            +[](std::span<const uint8_t> b) { (void)ReadIconFile(b); }}) {
    try {
      reader(payloadBlock);
    } catch (const Error&) {
    }
  }

  const SetupConfig& config = record.config;
  (void)FindRecordProblems(config, payloadSize);
  (void)DescribeInstallation(config, "C:\\Program Files\\Product");
  (void)PlanUninstall(config, {"C:\\Program Files\\Product", "C:\\Desktop", "C:\\Programs"});
  SetupConfig readBack;
  (void)ReadInstalledRecord(recordBlock, readBack);

  if (!read) return 0;
  const Record again = ReadRecord(FrameRecord(config, record.extension));
  if (!std::equal(again.config.bytes().begin(), again.config.bytes().end(), config.bytes().begin()) ||
      again.extension != record.extension) {
    std::abort();  // the writer and the reader disagree
  }
  return 0;
}
