#pragma once
// The keys of a product description and what they stand for in the record:
// one table for its reader (ParseDescription) and its writer
// (DescribeRecord), so that a description written can be read again.
#include <string_view>

#include "package/setup_config.h"

namespace setup {

struct TextField {
  std::string_view key;
  ShortStringField field;
  bool required;  // the reader refuses a description without it
};

// The record's texts, in the order a description lists them.
inline constexpr TextField kTextFields[] = {
    {"AuthorName", field::kAuthorName, false},     {"VendorName", field::kVendorName, true},
    {"WebSite", field::kWebSite, false},           {"CopyrightText", field::kCopyrightText, false},
    {"VersionText", field::kVersionText, false},   {"ReleaseDate", field::kReleaseDate, false},
    {"ProductName", field::kProductName, true},    {"FolderName", field::kFolderName, true},
    {"CategoryText", field::kCategoryText, false}, {"IntroText", field::kIntroText, false},
    {"InstallDate", field::kInstallDate, false},   {"SecondDate", field::kSecondDate, false},
    {"InstallFolder", field::kInstallFolder, false},
};

// The words that a byte field may be given instead of a number; each stands
// for its index. A shortcut's Place, a registry value's Kind.
inline constexpr std::string_view kPlaceWords[] = {"desktop", "group", "both"};
inline constexpr std::string_view kKindWords[] = {"bool", "string", "integer"};

}  // namespace setup
