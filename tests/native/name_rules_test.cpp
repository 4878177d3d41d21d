// The rules on the names and paths of a record, which mksetup, start-up,
// the engine and the uninstaller share: the one path rule, and the names
// that must be registry keys, file names or the Programs-menu group.
#include "package/name_rules.h"

#include <gtest/gtest.h>

#include "tests/native/name_rule_cases.h"

namespace setup {
namespace {

TEST(PathRule, APathStaysInTheFolderOnlyWhenNoComponentCanClimb) {
  const struct {
    const char* relPath;
    bool stays;
  } cases[] = {
      {"\\a.txt", true},
      {"\\sub\\dir\\a.txt", true},
      {"\\.\\a.txt", true},        // "." stays where it is
      {"\\a\\\\b.txt", true},      // an empty component too
      {"\\...x\\a.", true},        // dots with other characters are a name
      {"\\说明\\自述.txt", true},
      {"", true},                  // the folder itself, no file
      {"a.txt", false},            // beside the folder: "C:\Appa.txt"
      {"/a.txt", false},
      {"\\..\\a.txt", false},
      {"\\a\\..", false},
      {"\\...\\a.txt", false},     // Windows drops trailing dots: ".." again
      {"\\. .\\a.txt", false},
      {"\\ \\a.txt", false},
      {"\\a/../../b.txt", false},  // "/" separates folders on Windows
      {"\\a/. ./b.txt", false},
      {"\\乗..\\x", false},        // 乗's second byte is a backslash byte: every one counts
  };
  for (const auto& c : cases) EXPECT_EQ(StaysInFolder(c.relPath), c.stays) << c.relPath;
}

TEST(PathRule, FindsCharactersWhoseSecondByteIsABackslash) {
  EXPECT_TRUE(HoldsBackslashTrailByte("\\乗.exe"));  // 81 5C
  EXPECT_FALSE(HoldsBackslashTrailByte("\\Skins\\Default.skin"));
  EXPECT_FALSE(HoldsBackslashTrailByte("\\说明\\自述.txt"));
  EXPECT_FALSE(HoldsBackslashTrailByte("\x81"));  // a lead byte at the end
}

TEST(NameRules, KeyNamesFileNamesAndGroupNamesAreReadByCharacters) {
  for (const auto& c : name_cases::kNameCases) {
    EXPECT_EQ(IsKeyName(c.name), c.keyName) << c.name;
    EXPECT_EQ(IsPlainName(c.name), c.plainName) << c.name;
    EXPECT_EQ(IsGroupName(c.name), c.groupName) << c.name;
  }
}

}  // namespace
}  // namespace setup
