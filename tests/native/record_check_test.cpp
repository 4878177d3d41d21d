/*
 * Tests FindRecordProblems on the fixed record: each case applies one change to a fresh valid
 * record and expects either no problem or exactly one that names the damaged field. Counts, file
 * offsets and sizes against a 30-byte payload, shortcut targets, relative paths and the product's
 * names are each checked, and FileEntryFits is checked at the payload's end.
 */
#include "package/record_check.h"

#include <gtest/gtest.h>

#include <functional>

namespace setup {
namespace {

// A valid record: three files end to end in a payload of 30 bytes, one
// shortcut to file 2, the names of the product's keys.
SetupConfig ValidRecord() {
  // The files cover 0 to 10, an empty file at 10, and 10 to 30, so the last ends exactly at the
  // 30-byte payload the test passes.
  SetupConfig c;
  c.SetText(field::kVendorName, "Zentak");
  c.SetText(field::kFolderName, "TAVRO-X");
  c.SetText(field::kProductName, "TAVRO-X");
  c.SetFile(0, {"\\a", 0, 1, 0, 10});
  c.SetFile(1, {"\\b", 0, 1, 10, 0});
  c.SetFile(2, {"\\c", 0, 1, 10, 20});
  c.SetInt(field::kFileCount, 3);
  // The second field is the file index, here 2, the last file within FileCount 3.
  c.SetShortcut(0, {"c", 2, 0, ""});
  c.SetInt(field::kShortcutCount, 1);
  return c;
}

// Each damage must produce one problem only, so a change that broke two checks would fail the size
// assertion.
TEST(RecordCheck, FindsEveryKindOfDamage) {
  const struct {
    const char* name;
    std::function<void(SetupConfig&)> damage;
    const char* mentions;  // empty: the record stays valid
  } cases[] = {
      {"valid", [](SetupConfig&) {}, ""},
      {"negative counts are empty", [](SetupConfig& c) { c.SetInt(field::kRegValueCount, -3); }, ""},
      {"entries beyond the count are ignored",
       [](SetupConfig& c) { c.SetFile(3, {"\\d", 0, 1, 500, 500}); }, ""},
      {"FileCount above 256", [](SetupConfig& c) { c.SetInt(field::kFileCount, 257); }, "FileCount"},
      {"ShortcutCount above 256", [](SetupConfig& c) { c.SetInt(field::kShortcutCount, 1000); }, "ShortcutCount"},
      {"RegValueCount above 256", [](SetupConfig& c) { c.SetInt(field::kRegValueCount, 300); }, "RegValueCount"},
      {"negative offset", [](SetupConfig& c) { c.SetFile(1, {"\\b", 0, 1, -1, 0}); }, "Files[1]"},
      {"negative size", [](SetupConfig& c) { c.SetFile(0, {"\\a", 0, 1, 0, -10}); }, "Files[0]"},
      {"past the payload", [](SetupConfig& c) { c.SetFile(2, {"\\c", 0, 1, 10, 21}); }, "Files[2]"},
      {"offset + size overflows 32 bits",
       [](SetupConfig& c) { c.SetFile(2, {"\\c", 0, 1, INT32_MAX, INT32_MAX}); }, "Files[2]"},
      {"shortcut to a file beyond the count",
       [](SetupConfig& c) { c.SetShortcut(0, {"c", 3, 0, ""}); }, "Shortcuts[0]"},
      {"shortcut with a negative index", [](SetupConfig& c) { c.SetShortcut(0, {"c", -1, 0, ""}); }, "Shortcuts[0]"},
      {"a path that climbs out", [](SetupConfig& c) { c.SetFile(1, {"\\..\\b", 0, 1, 10, 0}); }, "Files[1].RelPath"},
      {"a path that climbs out by \"/\"", [](SetupConfig& c) { c.SetFile(1, {"\\x/. ./b", 0, 1, 10, 0}); },
       "Files[1].RelPath"},
      {"a path beside the folder", [](SetupConfig& c) { c.SetFile(0, {"a", 0, 1, 0, 10}); }, "Files[0].RelPath"},
      {"a wildcard entry makes nothing, wherever", [](SetupConfig& c) { c.SetFile(1, {"\\..\\*.txt", 0, 1, 10, 0}); },
       ""},
      {"a blank vendor name", [](SetupConfig& c) { c.SetText(field::kVendorName, " "); }, "VendorName"},
      {"a folder name that reaches another key", [](SetupConfig& c) { c.SetText(field::kFolderName, "TAVRO-X\\.."); },
       "FolderName"},
      {"no product name", [](SetupConfig& c) { c.SetText(field::kProductName, ""); }, "ProductName"},
      {"a double-byte character ending in a backslash byte", [](SetupConfig& c) { c.SetText(field::kProductName, "乗"); },
       ""},
  };
  // A fresh record per case keeps one case's damage out of the next.
  for (const auto& c : cases) {
    SetupConfig record = ValidRecord();
    c.damage(record);
    // 30 is the payload size; e.g. file 2 at offset 10 of size 21 ends at 31 and is reported.
    const auto problems = FindRecordProblems(record, 30);
    if (std::string(c.mentions).empty()) {
      EXPECT_TRUE(problems.empty()) << c.name << ": " << (problems.empty() ? "" : problems[0]);
    } else {
      // Exactly one problem, and it must name the damaged field.
      ASSERT_EQ(problems.size(), 1u) << c.name;
      EXPECT_NE(problems[0].find(c.mentions), std::string::npos) << c.name << ": " << problems[0];
    }
  }
}

TEST(RecordCheck, AFileMayEndExactlyAtThePayloadsEnd) {
  // Offset 30 with size 0 and offset 0 with size 30 both end at 30 and fit; offset 31 starts past
  // the end.
  EXPECT_TRUE(FileEntryFits({"\\x", 0, 1, 30, 0}, 30));
  EXPECT_TRUE(FileEntryFits({"\\x", 0, 1, 0, 30}, 30));
  EXPECT_FALSE(FileEntryFits({"\\x", 0, 1, 31, 0}, 30));
}

}  // namespace
}  // namespace setup
