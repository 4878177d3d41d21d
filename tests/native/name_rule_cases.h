#pragma once
// The names the programs' rules judge (package/name_rules.h), one table for
// the rules' own test (name_rules_test.cpp) and for mksetup's refusals of
// the same names (mksetup_test.cpp), so that the two cannot drift apart.
// Names are GBK, as in the record.
namespace setup::name_cases {

struct NameCase {
  const char* name;
  bool keyName;    // IsKeyName: VendorName, FolderName, ProductName
  bool plainName;  // IsPlainName: a shortcut's caption
  bool groupName;  // IsGroupName: ProductName, the Programs-menu group
};

inline constexpr NameCase kNameCases[] = {
    {"TAVRO-X", true, true, true},
    {"青岚 星", true, true, true},
    {"乗", true, true, true},  // a double-byte character ending in a backslash byte
    {"TAVRO-X.", true, true, true},
    {"...x", true, true, true},
    {"TAVRO|X", true, false, false},
    {"a:b", true, false, false},
    {"a/b", true, false, false},
    {".", true, false, false},
    {"..", true, false, false},
    {"...", true, true, false},  // Windows drops trailing dots: the Programs folder itself
    {". .", true, true, false},
    {"a\tb", true, false, false},
    {"", false, true, false},
    {" ", false, true, false},
    {"a\\b", false, false, false},
    {"\\TAVRO-X", false, false, false},
};

}  // namespace setup::name_cases
