// libFuzzer target: a framed record block and a framed payload block (zlib
// or zstd), as an attacker could put them into an installer or an install
// folder. Reading the record (its extension's tables, payload place and
// the vendor's brand too), decoding the payload whole and as a stream,
// judging the record and describing and planning its installation and
// removal, reading the brand's pictures must never read outside a buffer;
// a record read back from its own framing is the same.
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
#include "package/payload.h"
#include "package/picture_format.h"
#include "package/product_record.h"
#include "package/record.h"
#include "package/record_check.h"
#include "package/record_extension.h"
#include "package/setup_config.h"
#include "installed/uninstall_plan.h"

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
  // The stream that start-up and the engine read, on a payload of at most
  // 1 MiB (a lying size would only make the fuzzer slow); read in two
  // pieces, rewound and read again, it gives the same sum.
  try {
    const Payload stream = FramedPayload(std::make_shared<MemoryBytes>(payloadBlock));
    if (stream.size <= 1024 * 1024) {
      const uint32_t sum = CheckPayload(stream);
      PayloadStream again(stream);
      std::vector<uint8_t> piece(static_cast<size_t>(stream.size / 2));
      again.Read(piece);
      const uint32_t first = ByteSum(piece);
      again.Rewind();
      again.Skip(piece.size());
      std::vector<uint8_t> rest(static_cast<size_t>(stream.size - piece.size()));
      again.Read(rest);
      if (first + ByteSum(rest) != sum) std::abort();  // a read after CheckPayload's never fails
    }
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

  // The brand's reader and the readers of its pictures on the payload's
  // bytes too.
  for (const auto reader : {+[](std::span<const uint8_t> b) { (void)ReadBrand(b); },
                            +[](std::span<const uint8_t> b) { (void)ReadPictureInfo(b); },
                            +[](std::span<const uint8_t> b) { (void)ReadIconFile(b); }}) {
    try {
      reader(payloadBlock);
    } catch (const Error&) {
    }
  }

  // Every program reads a record through ReadProductRecord; one that reads
  // is judged, described and planned, and framed again reads the same.
  ProductRecord product;
  try {
    product = ReadProductRecord(recordBlock);
  } catch (const Error&) {
    product.config = record.config;  // the fixed record alone is judged too
  }
  (void)FindRecordProblems(product, payloadSize);
  (void)DescribeInstallation(product, "C:\\Program Files\\Product");
  (void)PlanUninstall(product, {"C:\\Program Files\\Product", "C:\\Desktop", "C:\\Programs"});
  ProductRecord readBack;
  (void)ReadInstalledRecord(recordBlock, readBack);

  if (!read) return 0;
  const Record again = ReadRecord(FrameRecord(record.config, record.extension));
  if (!std::equal(again.config.bytes().begin(), again.config.bytes().end(), record.config.bytes().begin()) ||
      again.extension != record.extension) {
    std::abort();  // the writer and the reader disagree
  }
  try {
    const ProductRecord read = ReadProductRecord(recordBlock);
    const ProductRecord back = ReadProductRecord(FrameProductRecord(read));
    if (back.FileCount() != read.FileCount() || back.ShortcutCount() != read.ShortcutCount() ||
        back.RegValueCount() != read.RegValueCount() || back.appendedPayload() != read.appendedPayload() ||
        back.brand != read.brand) {
      std::abort();
    }
    for (size_t i = 0; i < read.FileCount(); ++i) {
      if (!(back.File(i) == read.File(i))) std::abort();
    }
  } catch (const Error&) {
  }
  return 0;
}
