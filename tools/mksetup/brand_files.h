#pragma once
// The parts of a vendor's brand that a description names by file: the
// licence text, the licence picture, the finished page's picture and the
// icon. mksetup reads them into the brand; the installer reads them from
// its record.
#include <filesystem>

#include "tools/mksetup/description.h"

namespace setup {

// Reads each file of `description.brandFiles` (a relative path from
// `descriptionDir`) into `description.brand`: the licence text as UTF-8
// (a byte-order mark dropped, line ends made CR LF) converted to GBK, the
// pictures and the icon as they are, each checked as the installer reads
// it (BrandTextProblem, BrandPictureProblem). Throws setup::Error naming
// the key, its place in the description and the file (and for the licence
// text the line of the character that GBK cannot hold).
void ReadBrandFiles(ProductDescription& description, const std::filesystem::path& descriptionDir);

}  // namespace setup
