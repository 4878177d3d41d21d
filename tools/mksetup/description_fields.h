#pragma once
// The keys of a product description and what they stand for in the record:
// one table for its reader (ParseDescription) and its writer
// (DescribeRecord), so that a description written can be read again.
#include <string_view>

#include "package/brand.h"
#include "package/setup_config.h"

namespace setup {

struct TextField {
  std::string_view key;
  ShortStringField field;
  bool required;   // the reader refuses a description without it
  bool keyName;    // names a registry key of the product (IsKeyName)
  bool groupName;  // names the product's group in the Programs menu too (IsGroupName)
};

// The record's texts, in the order a description lists them.
inline constexpr TextField kTextFields[] = {
    {"AuthorName", field::kAuthorName, false, false, false},
    {"VendorName", field::kVendorName, true, true, false},
    {"WebSite", field::kWebSite, false, false, false},
    {"CopyrightText", field::kCopyrightText, false, false, false},
    {"VersionText", field::kVersionText, false, false, false},
    {"ReleaseDate", field::kReleaseDate, false, false, false},
    {"ProductName", field::kProductName, true, true, true},
    {"FolderName", field::kFolderName, true, true, false},
    {"CategoryText", field::kCategoryText, false, false, false},
    {"IntroText", field::kIntroText, false, false, false},
    {"InstallDate", field::kInstallDate, false, false, false},
    {"SecondDate", field::kSecondDate, false, false, false},
    {"InstallFolder", field::kInstallFolder, false, false, false},
};

// The vendor's brand: the texts a description sets directly, in the order
// it lists them (package/brand.h has what each is and its default).
struct BrandTextField {
  std::string_view key;
  BrandText text;
};
inline constexpr BrandTextField kBrandTextFields[] = {
    {"SetupTitle", BrandText::kSetupTitle},
    {"PresenterLine", BrandText::kPresenterLine},
    {"RightsNotice", BrandText::kRightsNotice},
    {"SiteLabel", BrandText::kSiteLabel},
    {"SiteUrl", BrandText::kSiteUrl},
    {"LicenseUrl", BrandText::kLicenseUrl},
    {"TutorialText", BrandText::kTutorialText},
    {"TutorialUrl", BrandText::kTutorialUrl},
    {"MessageCaption", BrandText::kMessageCaption},
    {"ReinstallQuestion", BrandText::kReinstallQuestion},
    {"ChecksumQuestion", BrandText::kChecksumQuestion},
    {"RunAfterInstall", BrandText::kRunAfterInstall},
    {"RunAfterInstallText", BrandText::kRunAfterInstallText},
};

// The brand's parts that a description names by file.
enum class BrandFileKind { kLicenseText, kLicensePicture, kFinishedPicture, kIcon };
struct BrandFileField {
  std::string_view key;
  BrandFileKind kind;
};
inline constexpr BrandFileField kBrandFileFields[] = {
    {"LicenseFile", BrandFileKind::kLicenseText},
    {"LicensePicture", BrandFileKind::kLicensePicture},
    {"FinishedPicture", BrandFileKind::kFinishedPicture},
    {"Icon", BrandFileKind::kIcon},
};

// The words that a byte field may be given instead of a number; each stands
// for its index. A shortcut's Place, a registry value's Kind.
inline constexpr std::string_view kPlaceWords[] = {"desktop", "group", "both"};
inline constexpr std::string_view kKindWords[] = {"bool", "string", "integer"};

}  // namespace setup
