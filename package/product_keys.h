#pragma once
// Where an installed product lives in the registry, below
// HKEY_LOCAL_MACHINE: the installation writes these keys, start-up reads the
// product key, an uninstaller removes them. Paths are GBK with a leading
// backslash, as win::Registry takes them.
#include <string>

#include "base/strings.h"
#include "package/setup_config.h"

namespace setup {

// "\Software\" + VendorName: the maker's site and author.
inline std::string VendorKeyPath(const SetupConfig& c) { return "\\Software\\" + c.Text(field::kVendorName); }

// The vendor key's subkey FolderName: the values below.
inline std::string ProductKeyPath(const SetupConfig& c) { return VendorKeyPath(c) + "\\" + c.FolderName(); }

// The system's uninstall entry of the product, named by ProductName.
inline std::string UninstallKeyPath(const SetupConfig& c) {
  return "\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + c.ProductName();
}

// The values of the vendor key: the maker's, shared by its products.
namespace vendor_value {
inline constexpr char kSite[] = "Site";      // WebSite
inline constexpr char kAuthor[] = "Author";  // AuthorName
}  // namespace vendor_value

// The values of the product key.
namespace product_value {
inline constexpr char kInstalled[] = "Setup";  // REG_DWORD, 1 once installed
inline constexpr char kVersion[] = "Version";  // VersionText
inline constexpr char kFolder[] = "Folder";    // the install folder
inline constexpr char kDate[] = "Date";        // InstallDate
// The SHA-256 of the "G_ls.cx" bytes the installation wrote, as 64
// lowercase hexadecimal digits (REG_SZ). Only administrators can write it:
// the uninstaller trusts a record whose bytes have this digest, and no
// other.
inline constexpr char kRecordDigest[] = "RecordSha256";
// What the installations of the product made that was not there before
// the first of them (REG_MULTI_SZ, package/installation.h's
// CreatedItems): registry keys, each "HKLM\..." or "HKCU\...", and the
// folders above the install folder. Uninstalling removes each when empty.
inline constexpr char kCreatedKeys[] = "CreatedKeys";
inline constexpr char kCreatedFolders[] = "CreatedFolders";
}  // namespace product_value

// What names the product for the one-at-a-time guard of its installers and
// uninstallers: VendorName and FolderName, Latin letters in lower case (the
// registry compares them so), joined by a backslash, which neither holds.
// GBK bytes.
inline std::string InstanceLockKey(const SetupConfig& c) {
  return AsciiLower(c.Text(field::kVendorName)) + "\\" + AsciiLower(c.FolderName());
}

}  // namespace setup
