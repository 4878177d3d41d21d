#pragma once
// The installer's own identity: the resources that make Windows' file
// properties and the elevation prompt name the vendor's product rather
// than ours.
#include "package/brand.h"
#include "package/setup_config.h"
#include "tools/mksetup/pe_resources.h"
#include "tools/mksetup/version_resource.h"

namespace setup {

// The language of the version information mksetup writes: its texts are
// the record's, Chinese.
inline constexpr uint16_t kIdentityLanguage = 0x0804;

// The version information of the installer of `config`: CompanyName from
// VendorName, FileDescription ProductName + " 安装程序", FileVersion the
// numbers of VersionText (ParseVersionNumbers; "0.0.0.0" when it does not
// parse), LegalCopyright the brand's rights notice when the vendor sets
// one, ProductName, ProductVersion VersionText as written (the numbers
// when it is empty); both numeric versions from VersionText, 0.0.0.0 when
// it does not parse.
VersionInfo InstallerVersionInfo(const SetupConfig& config, const Brand& brand);

// What a branded product's installer gets in place of the stub's own: the
// version information above and, when the brand has one, its icon (every
// image of the icon file as an RT_ICON from 1 up, their group as the
// window's icon, IDI_SETUP), every earlier icon and version resource
// gone. A product with the default brand gets nothing: its installer
// keeps the stub's resources, byte for byte.
ResourceChanges IdentityResources(const SetupConfig& config, const Brand& brand);

}  // namespace setup
