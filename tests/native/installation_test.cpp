// What an installation of a record into a folder makes: the description
// item by item, which the engine executes and the uninstaller reverses
// (the rules on its names and paths: name_rules_test.cpp).
#include "package/installation.h"

#include <gtest/gtest.h>

#include "package/product_keys.h"

#include <algorithm>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

namespace setup {
namespace {

// Every expected path is built by appending to this folder, and it holds a space and non-ASCII
// characters, so the paths below must come through with those characters unchanged.
const std::string kFolder = "C:\\Program Files\\青岚 TAVRO-X";

// The record holds six files, four shortcut slots with a count of three, and four registry values.
// It covers the edges the description must handle: "\skins" spelt in a different case from
// "\Skins", a wildcard, a "\..\" path and a shortcut to a file index that does not exist.
SetupConfig Demo() {
  SetupConfig c;
  c.SetText(field::kAuthorName, "Zentak Soft");
  c.SetText(field::kVendorName, "Zentak");
  c.SetText(field::kWebSite, "https://www.example.com/");
  c.SetText(field::kVersionText, "V18.5");
  c.SetText(field::kInstallDate, "20040201");
  c.SetText(field::kProductName, "TAVRO-X");
  c.SetText(field::kFolderName, "TAVRO-X");
  c.SetText(field::kInstallFolder, "H:\\000\\demo");  // the builder's: the folder given counts
  // The sizes 2000 + 100 + 50 + 0 + 1 + 1000 sum to 3151 bytes, and the fourth column is each
  // file's offset.
  const SetupFileEntry files[] = {
      {"\\TAVRO-X.exe", 0, 1, 0, 2000}, {"\\Skins\\Blue\\a.skin", 0, 1, 2000, 100}, {"\\skins\\b.skin", 0, 1, 2100, 50},
      {"\\sub\\*.txt", 0, 1, 0, 0},     {"\\..\\evil.txt", 0, 1, 0, 1},            {"\\uninstall.exe", 0, 1, 2150, 1000},
  };
  for (int i = 0; i < 6; ++i) c.SetFile(i, files[i]);
  c.SetInt(field::kFileCount, 6);
  // Each shortcut names a file by its index in the list above, so 0 is "\TAVRO-X.exe".
  c.SetShortcut(0, {"TAVRO-X", 0, 2, "/x"});
  c.SetShortcut(1, {"Gone", 9, 0, ""});  // to no file
  // Index 2 is "\skins\b.skin", and the expected shortcut keeps that lower-case spelling rather
  // than the "\Skins" of file 1.
  c.SetShortcut(2, {"Readme", 2, 1, ""});
  c.SetShortcut(3, {"快捷名称", 0, 2, ""});  // beyond the count
  c.SetInt(field::kShortcutCount, 3);
  // The expected extra values show how each entry comes out: this 7 becomes the number 1, the 蓝色
  // text stays text, -7 stays -7, and the last entry's 5 gives no value, only its key.
  c.SetRegValue(0, {"Flag", 0, "\\Software\\Zentak\\TAVRO-X\\Options", 0, 7, "", 0});
  // The second field selects the current user's root, and this path without a leading backslash is
  // kept as written.
  c.SetRegValue(1, {"Skin", 1, "Software\\Zentak", 1, 0, "蓝色", 0});
  c.SetRegValue(2, {"Count", 0, "\\Software\\Other", 2, 0, "", -7});
  c.SetRegValue(3, {"Key", 0, "\\Software\\Other\\Only", 3, 0, "", 5});
  c.SetInt(field::kRegValueCount, 4);
  return c;
}

// Registry values for the expectations. A text value carries the number 0, and a number value
// carries empty text.
RegistryValue Text(const std::string& name, const std::string& text) { return {name, ValueType::kString, text, 0}; }
RegistryValue Number(const std::string& name, int32_t number) { return {name, ValueType::kNumber, "", number}; }

// The parts are compared one by one so that a failure names the part that differs. The final ==
// also covers the folder and the group, which no line here checks on its own.
TEST(DescribeInstallation, EveryItemOfTheDemoShapedProductInTheOrderItIsMade) {
  const std::string f = kFolder;
  // The path is quoted, and the folder holds a space.
  const std::string uninstaller = "\"" + f + "\\uninstall.exe\"";
  Installation expected;
  expected.folder = f;
  expected.files = {
      {f + "\\TAVRO-X.exe", FileFate::kWritten, 0, 2000},  {f + "\\Skins\\Blue\\a.skin", FileFate::kWritten, 2000, 100},
      {f + "\\skins\\b.skin", FileFate::kWritten, 2100, 50}, {f + "\\sub\\*.txt", FileFate::kPattern, 0, 0},
      {f + "\\..\\evil.txt", FileFate::kOutside, 0, 1},    {f + "\\uninstall.exe", FileFate::kWritten, 2150, 1000},
  };
  // No folder is listed for "\sub", whose only entry is a pattern, for the "\..\" entry, or for
  // the installation folder itself.
  expected.folders = {{f + "\\Skins", 1}, {f + "\\Skins\\Blue", 2}};  // "\skins" is the same folder
  expected.recordFile = f + "\\G_ls.cx";
  // The vendor key lies under the vendor name and holds the site, then the author.
  expected.vendorKey = {RegistryRoot::kLocalMachine, "\\Software\\Zentak",
                        {Text("Site", "https://www.example.com/"), Text("Author", "Zentak Soft")}};
  // The product key lies under the vendor name, then the folder name, and "Date" comes from the
  // install-date field.
  expected.productKey = {RegistryRoot::kLocalMachine, "\\Software\\Zentak\\TAVRO-X",
                         {Number("Setup", 1), Text("Version", "V18.5"), Text("Folder", f), Text("Date", "20040201")}};
  // DisplayIcon is the first shortcut's target with ",0" appended.
  expected.uninstallEntry = {RegistryRoot::kLocalMachine, "\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\TAVRO-X",
                             {
                                 Text("DisplayName", "TAVRO-X"),
                                 Text("UninstallString", uninstaller),
                                 Text("QuietUninstallString", uninstaller + " /S"),
                                 Text("DisplayVersion", "V18.5"),
                                 Text("Publisher", "Zentak Soft"),
                                 Text("InstallLocation", f),
                                 Text("DisplayIcon", f + "\\TAVRO-X.exe,0"),
                                 Number("EstimatedSize", 4),  // 3151 bytes, rounded up
                                 Number("NoModify", 1),
                                 Number("NoRepair", 1),
                                 Text("URLInfoAbout", "https://www.example.com/"),
                             }};
  // There is one key for each registry entry, in the record's order.
  expected.extraValues = {
      {RegistryRoot::kLocalMachine, "\\Software\\Zentak\\TAVRO-X\\Options", {Number("Flag", 1)}},  // a true boolean
      {RegistryRoot::kCurrentUser, "Software\\Zentak", {Text("Skin", "蓝色")}},
      {RegistryRoot::kLocalMachine, "\\Software\\Other", {Number("Count", -7)}},
      {RegistryRoot::kLocalMachine, "\\Software\\Other\\Only", {}},  // the key alone
  };
  expected.group = "TAVRO-X";
  // "Gone" (a missing file) and the fourth slot (past the count) are dropped. The uninstaller's
  // shortcut is always added last, named 卸载 followed by the product.
  expected.shortcuts = {
      {"TAVRO-X", f + "\\TAVRO-X.exe", "/x", true, true},
      {"Readme", f + "\\skins\\b.skin", "", true, false},
      {"卸载TAVRO-X", f + "\\uninstall.exe", "", true, false},
  };

  // The call gives no digest, so the product key ends with "Date" (see the digest test below).
  const Installation got = DescribeInstallation(Demo(), kFolder);
  EXPECT_EQ(got.files, expected.files);
  EXPECT_EQ(got.folders, expected.folders);
  EXPECT_EQ(got.recordFile, expected.recordFile);
  EXPECT_EQ(got.vendorKey, expected.vendorKey);
  EXPECT_EQ(got.productKey, expected.productKey);
  EXPECT_EQ(got.uninstallEntry, expected.uninstallEntry);
  EXPECT_EQ(got.extraValues, expected.extraValues);
  EXPECT_EQ(got.shortcuts, expected.shortcuts);
  EXPECT_TRUE(got == expected);
}

TEST(DescribeInstallation, EdgesOfTheRecord) {
  const auto value = [](const RegistryKey& key, const std::string& name) {
    const auto it = std::find_if(key.values.begin(), key.values.end(), [&](const auto& v) { return v.name == name; });
    return it == key.values.end() ? std::string("<none>") : it->DataText();
  };
  const struct {
    const char* name;
    std::function<void(SetupConfig&)> shape;
    std::function<void(const Installation&)> check;
  } cases[] = {
      {"negative counts: nothing but the uninstall shortcut",
       [](SetupConfig& c) {
         // With no files and no shortcuts, DisplayIcon falls back to the uninstaller and
         // EstimatedSize is 0. The uninstaller's shortcut is made anyway.
         c.SetInt(field::kFileCount, -1);
         c.SetInt(field::kShortcutCount, -1);
         c.SetInt(field::kRegValueCount, -1);
       },
       [&](const Installation& in) {
         EXPECT_TRUE(in.files.empty());
         EXPECT_TRUE(in.folders.empty());
         EXPECT_TRUE(in.extraValues.empty());
         ASSERT_EQ(in.shortcuts.size(), 1u);
         EXPECT_EQ(in.shortcuts[0].caption, "卸载TAVRO-X");
         EXPECT_EQ(value(in.uninstallEntry, "DisplayIcon"), kFolder + "\\uninstall.exe,0");
         EXPECT_EQ(value(in.uninstallEntry, "EstimatedSize"), "0");
       }},
      {"counts above 256 read 256 entries",
       [](SetupConfig& c) {
         // The shortcut count is left at 3; only files and registry values are capped.
         c.SetInt(field::kFileCount, 1000);
         c.SetInt(field::kRegValueCount, 300);
       },
       [](const Installation& in) {
         EXPECT_EQ(in.files.size(), 256u);
         EXPECT_EQ(in.extraValues.size(), 256u);
       }},
      {"the first shortcut to no file: the uninstaller's icon",
       [](SetupConfig& c) { c.SetShortcut(0, {"Gone", 6, 0, ""}); },
       [&](const Installation& in) { EXPECT_EQ(value(in.uninstallEntry, "DisplayIcon"), kFolder + "\\uninstall.exe,0"); }},
      {"no author: the vendor publishes; no site: no URLInfoAbout",
       [](SetupConfig& c) {
         // The uninstall entry's Publisher falls back to the vendor name, yet the vendor key still
         // writes both values, empty.
         c.SetText(field::kAuthorName, "");
         c.SetText(field::kWebSite, "");
       },
       [&](const Installation& in) {
         EXPECT_EQ(value(in.uninstallEntry, "Publisher"), "Zentak");
         EXPECT_EQ(value(in.uninstallEntry, "URLInfoAbout"), "<none>");
         EXPECT_EQ(in.vendorKey.values, (std::vector<RegistryValue>{Text("Site", ""), Text("Author", "")}));
       }},
      {"negative sizes count as nothing; the sum goes beyond 32 bits",
       [](SetupConfig& c) {
         // The five sizes sum to 5 × 2147483647 = 10737418235 bytes, which is over 32 bits.
         // Rounded up to KiB, that gives 10485760, the same as 5 × 2^31 / 1024. The -5 adds
         // nothing.
         c.SetFile(0, {"\\a", 0, 1, 0, -5});
         for (int i = 1; i < 6; ++i) c.SetFile(i, {"\\b" + std::to_string(i), 0, 1, 0, INT32_MAX});
       },
       [&](const Installation& in) {
         EXPECT_EQ(value(in.uninstallEntry, "EstimatedSize"), std::to_string(5 * (uint64_t{INT32_MAX} + 1) / 1024));
       }},
      {"a folder made by a \"/\" and past \".\" components, once",
       [](SetupConfig& c) {
         // "/" splits components like "\". "\A\.\y.txt" comes to "\A", which matches "\a"
         // regardless of case, so only two folders are made.
         c.SetFile(0, {"\\a/b\\x.txt", 0, 1, 0, 0});
         c.SetFile(1, {"\\A\\.\\y.txt", 0, 1, 0, 0});
         c.SetInt(field::kFileCount, 2);
       },
       [](const Installation& in) {
         EXPECT_EQ(in.folders, (std::vector<MadeFolder>{{kFolder + "\\a", 1}, {kFolder + "\\a\\b", 2}}));
       }},
      {"a path without a leading backslash is outside",
       [](SetupConfig& c) {
         // The relative path is appended directly, with no separator, which yields
         // "...TAVRO-Xx.txt".
         c.SetFile(0, {"x.txt", 0, 1, 0, 0});
         c.SetInt(field::kFileCount, 1);
       },
       [](const Installation& in) {
         ASSERT_EQ(in.files.size(), 1u);
         EXPECT_EQ(in.files[0].target, kFolder + "x.txt");
         EXPECT_EQ(in.files[0].fate, FileFate::kOutside);
       }},
  };
  // Each case starts from a fresh Demo(), so a case never sees another's changes.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetupConfig record = Demo();
    c.shape(record);
    c.check(DescribeInstallation(record, kFolder));
  }
}

// The record file's digest, given by the engine, is the product key's last
// value: only administrators write there, so the key binds the file.
TEST(DescribeInstallation, TheRecordsDigestIsTheProductKeysLastValue) {
  // Only the digest's length and its place matter here; its characters are arbitrary.
  const std::string digest(64, 'a');
  const Installation with = DescribeInstallation(Demo(), kFolder, digest);
  Installation without = DescribeInstallation(Demo(), kFolder);
  ASSERT_FALSE(with.productKey.values.empty());
  EXPECT_EQ(with.productKey.values.back(), Text("RecordSha256", digest));
  EXPECT_EQ(std::string(product_value::kRecordDigest), "RecordSha256");
  // Nothing else differs.
  without.productKey.values.push_back(Text("RecordSha256", digest));
  // Once the digest value is appended by hand, the two are equal, so the digest adds nothing but
  // that last value.
  EXPECT_TRUE(with == without);
}

// The one-at-a-time guard's name: one product, whatever the letter case of
// its names; two products, however their names split.
TEST(ProductKeys, TheGuardNamesOneProductWhateverItsCase) {
  const auto key = [](const char* vendor, const char* folder) {
    SetupConfig c;
    c.SetText(field::kVendorName, vendor);
    c.SetText(field::kFolderName, folder);
    return InstanceLockKey(c);
  };
  EXPECT_EQ(key("Zentak", "TAVRO-X"), key("ZENTAK", "tavro-x"));
  EXPECT_NE(key("Zentak", "TAVRO-X"), key("Zentak", "TAVRO-Y"));
  // If the guard simply concatenated the two names, both of these would read "abc". The separator
  // keeps them apart.
  EXPECT_NE(key("ab", "c"), key("a", "bc"));
  // Non-ASCII names are joined by a backslash and left as they are.
  EXPECT_EQ(key("青岚", "星"), "青岚\\星");
}

// What an upgrade compares: the items the earlier installation made that
// the new one does not.
TEST(DescribeInstallation, TwoInstallationsCompareItemByItem) {
  // Only file 2's name and registry value 2's number change.
  SetupConfig next = Demo();
  next.SetFile(2, {"\\skins\\c.skin", 0, 1, 2100, 50});
  next.SetRegValue(2, {"Count", 0, "\\Software\\Other", 2, 0, "", 8});
  const Installation before = DescribeInstallation(Demo(), kFolder), after = DescribeInstallation(next, kFolder);
  EXPECT_FALSE(before == after);
  // Describing the same record twice gives equal results.
  EXPECT_TRUE(before == DescribeInstallation(Demo(), kFolder));

  // The lambda returns the items of `from` that `to` lacks, in `from`'s order and in `from`'s
  // container type.
  const auto gone = [](const auto& from, const auto& to) {
    std::remove_cvref_t<decltype(from)> left;
    for (const auto& item : from) {
      if (std::find(to.begin(), to.end(), item) == to.end()) left.push_back(item);
    }
    return left;
  };
  EXPECT_EQ(gone(before.files, after.files),
            (std::vector<PackedFile>{{kFolder + "\\skins\\b.skin", FileFate::kWritten, 2100, 50}}));
  EXPECT_EQ(gone(before.extraValues, after.extraValues),
            (std::vector<RegistryKey>{{RegistryRoot::kLocalMachine, "\\Software\\Other", {Number("Count", -7)}}}));
  // "\skins\c.skin" lies in the same "\Skins" folder, regardless of case, so no folder goes away.
  EXPECT_TRUE(gone(before.folders, after.folders).empty());
  // Readme names file index 2, so renaming that file changes the shortcut's target.
  EXPECT_EQ(gone(before.shortcuts, after.shortcuts).size(), 1u);  // Readme's target changed
  // File 2 keeps its size of 50, so the total stays at 3151 and the uninstall entry is unchanged.
  EXPECT_EQ(before.uninstallEntry, after.uninstallEntry);
}

}  // namespace
}  // namespace setup
