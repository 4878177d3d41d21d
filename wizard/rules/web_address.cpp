/*
 * Builds the installer's web addresses and reads a browser's program path from its command. The
 * brand overloads return an address the brand sets; otherwise they fall back to the plain
 * overloads, using the brand's site URL.
 */
#include "wizard/rules/web_address.h"

namespace setup {

std::string TutorialAddress(std::string_view siteBaseUrl, std::string_view productName) {
  constexpr std::string_view kFamilyPrefix = "TAVRO-";
  // One pass from the left over the name as given: what two removals join
  // together is not searched again.
  std::string productPart;
  for (size_t at = 0;;) {
    const size_t found = productName.find(kFamilyPrefix, at);
    // When found is npos, found - at is huge and substr clamps it, so the rest of the name is
    // appended before the break; "TAVRO-Pro" appends "" and then "Pro".
    productPart += productName.substr(at, found - at);
    if (found == std::string_view::npos) break;
    at = found + kFamilyPrefix.size();
  }
  return std::string(siteBaseUrl) + productPart + "-jiaocheng.asp";
}

std::string LicenseAddress(std::string_view siteBaseUrl) { return std::string(siteBaseUrl) + "license.asp"; }

std::string TutorialAddress(const Brand& brand, std::string_view productName) {
  // A set address is returned as it is, even when empty, so a brand can turn the link off; the
  // address built from the site is used only when the brand sets none.
  if (const std::string* set = brand.Find(BrandText::kTutorialUrl)) return *set;
  return TutorialAddress(brand.Text(BrandText::kSiteUrl), productName);
}

std::string LicenseAddress(const Brand& brand) {
  if (const std::string* set = brand.Find(BrandText::kLicenseUrl)) return *set;
  return LicenseAddress(brand.Text(BrandText::kSiteUrl));
}

std::string BrowserPathFromCommand(std::string_view command) {
  const size_t open = command.find('"');
  if (open == std::string_view::npos) return {};
  const size_t close = command.find('"', open + 1);
  if (close == std::string_view::npos) return {};
  // The length leaves out both quotes: for "\"C:\a.exe\" x", open is 0 and close is 9, which gives
  // the 8 bytes C:\a.exe.
  return std::string(command.substr(open + 1, close - open - 1));
}

bool ConnectionAllowsTutorial(bool connected, uint32_t flags) {
  // Being connected is not enough: flags with none of the three online bits give false.
  return connected && (flags & kOnlineConnectionFlags) != 0;
}

}  // namespace setup
