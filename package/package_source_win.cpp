#include "package/package_source_win.h"

#include "package/product_record.h"
#include "package/resource_names.h"
#include "win/files.h"
#include "win/resources.h"
#include "win/text.h"

namespace setup {
namespace {

std::span<const uint8_t> Resource(const PackageSource& source, const char* name) {
  return win::RcData(source.module, win::WideFromUtf8(name).c_str());
}

}  // namespace

PackageSource PackageOfModule(HMODULE module) {
  std::wstring folder = win::ModulePath(module);
  folder.resize(folder.find_last_of(L'\\') + 1);  // keeps the backslash
  return {module, std::move(folder)};
}

std::span<const uint8_t> FramedRecord(const PackageSource& source) { return Resource(source, kConfigResourceName); }

void UnpackConfigThroughTempFile(const PackageSource& source, SetupConfig& config, Brand& brand,
                                 const std::function<void(const std::wstring&)>& betweenWriteAndRead) {
  const std::span<const uint8_t> framed = FramedRecord(source);
  const std::wstring temp = source.folder + L"tmp.cx";
  {
    // Read back through the handle that wrote it, which shares neither
    // writing nor deleting (renaming is deleting the old name): what is read
    // is what was written, whatever happens to the folder meanwhile.
    const win::UniqueFile file = win::CreateFileHolding(temp, framed, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ);
    if (betweenWriteAndRead) betweenWriteAndRead(temp);
    ProductRecord product = ReadProductRecord(win::ReadWholeFile(file.get(), temp));
    config = product.record.config;
    brand = std::move(product.brand);
  }
  DeleteFileW(temp.c_str());  // a failure is not reported
}

ByteBuffer LoadPayload(const PackageSource& source) { return DecodeFramed(Resource(source, kPayloadResourceName)); }

}  // namespace setup
