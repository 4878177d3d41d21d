// The record block, as an attacker could put it into an installer
// (SETUPINI) or an install folder ("G_ls.cx"): read as every program reads
// it, with its extension's tables, payload place and brand; judged,
// described and planned for installing and removing. Read back from its
// own framing, it is the same.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "fuzz/fuzz_target.h"
#include "package/installation.h"
#include "package/product_record.h"
#include "package/record.h"
#include "package/record_check.h"
#include "installed/uninstall_plan.h"

using namespace setup;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> block(data, size);

  fuzz::Refusable([&] {
    const Record record = ReadRecord(block);
    const Record again = ReadRecord(FrameRecord(record.config, record.extension));
    fuzz::Expect(std::equal(again.config.bytes().begin(), again.config.bytes().end(), record.config.bytes().begin()) &&
                 again.extension == record.extension);
  });

  // Every program reads a record through ReadProductRecord; one that reads
  // is judged, described and planned, and framed again reads the same.
  // One that does not is judged by its fixed record alone, as mksetup's
  // report judges it.
  ProductRecord product;
  fuzz::Refusable([&] {
    product = ReadProductRecord(block);
    const ProductRecord back = ReadProductRecord(FrameProductRecord(product));
    fuzz::Expect(back.FileCount() == product.FileCount() && back.ShortcutCount() == product.ShortcutCount() &&
                 back.RegValueCount() == product.RegValueCount() &&
                 back.appendedPayload() == product.appendedPayload() && back.brand == product.brand);
    for (size_t i = 0; i < product.FileCount(); ++i) fuzz::Expect(back.File(i) == product.File(i));
  });
  (void)FindRecordProblems(product, 1024);
  const Installation installation = DescribeInstallation(product, "C:\\Program Files\\Product");
  (void)KeysWritten(installation);
  (void)PlanUninstall(product, {"C:\\Program Files\\Product", "C:\\Desktop", "C:\\Programs"});
  ProductRecord installed;
  (void)ReadInstalledRecord(block, installed);
  return 0;
}
