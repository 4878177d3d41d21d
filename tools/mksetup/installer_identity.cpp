/*
 * Builds the resources that give a branded product's installer its own identity in place of the
 * stub's. InstallerVersionInfo turns the record's GBK texts into UTF-16 strings and parses
 * VersionText into version numbers. IdentityResources writes that as version resource 1 and, when
 * the brand carries an icon, splits the icon file into numbered images plus a group directory that
 * points at them, listing each replaced resource type so the stub's own copies go.
 */
#include "tools/mksetup/installer_identity.h"

#include <string>

#include "assets/resource_ids.h"
#include "package/icon_file.h"
#include "tools/mksetup/gbk_text.h"

namespace setup {
namespace {

// Record texts are GBK; they reach the UTF-16 the version block holds by way of UTF-8.
std::u16string Wide(const std::string& gbk) { return Utf16FromUtf8(Utf8FromGbk(gbk)); }

}  // namespace

VersionInfo InstallerVersionInfo(const SetupConfig& config, const Brand& brand) {
  const std::string versionText = config.Text(field::kVersionText);
  // A VersionText that does not parse does not fail the build: the numbers stay at their defaults,
  // and fileVersion and productVersion both get them.
  const VersionNumbers numbers = ParseVersionNumbers(versionText).value_or(VersionNumbers{});
  VersionInfo info;
  info.fileVersion = info.productVersion = numbers;
  info.language = kIdentityLanguage;
  const std::string dotted = DottedVersion(numbers);
  info.strings = {
      {u"CompanyName", Wide(config.Text(field::kVendorName))},
      {u"FileDescription", Wide(config.ProductName() + " 安装程序")},
      {u"FileVersion", Utf16FromUtf8(dotted)},
  };
  // The strings keep the order CompanyName, FileDescription, FileVersion, LegalCopyright when the
  // brand has a notice, ProductName, ProductVersion.
  if (const std::string* notice = brand.Find(BrandText::kRightsNotice)) {
    info.strings.emplace_back(u"LegalCopyright", Wide(*notice));
  }
  info.strings.emplace_back(u"ProductName", Wide(config.ProductName()));
  info.strings.emplace_back(u"ProductVersion", versionText.empty() ? Utf16FromUtf8(dotted) : Wide(versionText));
  return info;
}

ResourceChanges IdentityResources(const SetupConfig& config, const Brand& brand) {
  ResourceChanges changes;
  // The default brand yields no changes at all, so the stub's resources stay as they are.
  if (brand.empty()) return changes;
  changes.replacedTypes.push_back(kVersionResourceType);
  changes.numbered.push_back({kVersionResourceType, 1, kIdentityLanguage,
                              WriteVersionResource(InstallerVersionInfo(config, brand))});
  const std::span<const uint8_t> icon = brand.Picture(BrandPicture::kIcon);
  // Without an icon only the version type is replaced; the stub's icons and icon group stay.
  if (icon.empty()) return changes;
  changes.replacedTypes.push_back(kIconResourceType);
  changes.replacedTypes.push_back(kIconGroupResourceType);
  const std::vector<IconImage> images = ReadIconFile(icon);
  // With three images the icons get ids 1, 2 and 3; the group directory is given the same first id
  // so its entries name those ids.
  constexpr uint16_t kFirstImageId = 1;
  for (size_t i = 0; i < images.size(); ++i) {
    changes.numbered.push_back({kIconResourceType, static_cast<uint32_t>(kFirstImageId + i), 0,
                                {images[i].bytes.begin(), images[i].bytes.end()}});
  }
  changes.numbered.push_back({kIconGroupResourceType, IDI_SETUP, 0, IconGroupDirectory(images, kFirstImageId)});
  return changes;
}

}  // namespace setup
