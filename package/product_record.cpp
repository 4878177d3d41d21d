#include "package/product_record.h"

#include "package/record_extension.h"

namespace setup {

ProductRecord ReadProductRecord(std::span<const uint8_t> framed) {
  ProductRecord product{ReadRecord(framed), {}};
  const RecordExtension extension = ReadExtension(product.record.extension);
  if (const std::vector<uint8_t>* brand = extension.Find(extension_tag::kBrand)) product.brand = ReadBrand(*brand);
  return product;
}

std::vector<uint8_t> FrameProductRecord(const SetupConfig& config, const Brand& brand) {
  RecordExtension extension;
  if (!brand.empty()) extension.Set(extension_tag::kBrand, WriteBrand(brand));
  return FrameRecord(config, WriteExtension(extension));
}

}  // namespace setup
