// The uninstaller's plan: which record it accepts from "G_ls.cx", and what
// it removes from a record, in which order, and what it never touches.
#include "installed/uninstall_plan.h"

#include <gtest/gtest.h>

#include <functional>

#include "base/bytes.h"
#include "package/framing.h"

namespace setup {
namespace {

using Kind = RemovalStep::Kind;

// Vendor, folder and product names set and every count zero: a record that ReadInstalledRecord
// takes as sound. The cases below show that a blank product name or an empty vendor name would not
// be.
SetupConfig Named() {
  SetupConfig c;
  c.SetText(field::kVendorName, "Zentak");
  c.SetText(field::kFolderName, "TAVRO-X");
  c.SetText(field::kProductName, "TAVRO-X");
  return c;
}

// Frames only the first `size` bytes. A size below kConfigSize gives a shorter record, whose
// missing tail the reader fills with zeros.
std::vector<uint8_t> Framed(const SetupConfig& c, size_t size = kConfigSize) {
  return DeflateFramed(std::span(c.bytes().data(), size));
}

TEST(ReadInstalledRecord, AcceptsWhatTheWizardAcceptsAndRefusesWhatCannotBeRemovedSafely) {
  const struct {
    const char* name;
    std::function<std::vector<uint8_t>()> bytes;
    RecordReading expected;
  } cases[] = {
      {"a record as built", [] { return Framed(Named()); }, RecordReading::kSound},
      {"a shorter record, the rest zero", [] { return Framed(Named(), 1000); }, RecordReading::kSound},
      // One reader for every program: a size the stream does not hold is
      // damage, as it is to the wizard.
      {"a declared size far beyond the record",
       [] {
         std::vector<uint8_t> b = Framed(Named());
         // -1 lands in the size field as 0xFFFFFFFF, far beyond what the stream inflates to.
         WriteInt32LE(b, 0, -1);
         return b;
       },
       RecordReading::kDamaged},
      {"a RelPath that climbs out by \"/\"",
       [] {
         SetupConfig c = Named();
         // The path climbs out through "/" separators while still beginning with a backslash; the
         // reader refuses it.
         c.SetFile(0, {"\\a/../../x.txt", 0, 1, 0, 0});
         c.SetInt(field::kFileCount, 1);
         return Framed(c);
       },
       RecordReading::kDamaged},
      {"a name with a double-byte character ending in a backslash byte",
       [] {
         SetupConfig c = Named();
         // Sound: the backslash byte inside the character is not taken as a key separator.
         c.SetText(field::kProductName, "乗");
         return Framed(c);
       },
       RecordReading::kSound},
      {"empty", [] { return std::vector<uint8_t>{}; }, RecordReading::kDamaged},
      {"not framed", [] { return std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}; }, RecordReading::kDamaged},
      {"cut short",
       [] {
         std::vector<uint8_t> b = Framed(Named());
         b.resize(b.size() / 2);
         return b;
       },
       RecordReading::kDamaged},
      {"a count above 256",
       [] {
         SetupConfig c = Named();
         // The reader refuses a count above 256 instead of capping it the way EntriesInUse does.
         c.SetInt(field::kFileCount, 257);
         return Framed(c);
       },
       RecordReading::kDamaged},
      {"a shortcut to no file",
       [] {
         SetupConfig c = Named();
         // fileIndex 0 with no files in use points at no file.
         c.SetShortcut(0, {"App", 0, 0, ""});
         c.SetInt(field::kShortcutCount, 1);
         return Framed(c);
       },
       RecordReading::kDamaged},
      {"a negative file size",
       [] {
         SetupConfig c = Named();
         c.SetFile(0, {"\\a", 0, 1, 0, -1});
         c.SetInt(field::kFileCount, 1);
         return Framed(c);
       },
       RecordReading::kDamaged},
      {"a blank product name (the whole Uninstall key)",
       [] {
         SetupConfig c = Named();
         // A product name of a single blank is refused.
         c.SetText(field::kProductName, " ");
         return Framed(c);
       },
       RecordReading::kDamaged},
      {"no vendor name", [] {
         SetupConfig c = Named();
         c.SetText(field::kVendorName, "");
         return Framed(c);
       },
       RecordReading::kDamaged},
      {"a folder name that reaches another key",
       [] {
         SetupConfig c = Named();
         // "TAVRO-X\.." would resolve to a key other than the product's own.
         c.SetText(field::kFolderName, "TAVRO-X\\..");
         return Framed(c);
       },
       RecordReading::kDamaged},
  };
  for (const auto& c : cases) {
    ProductRecord record;
    EXPECT_EQ(ReadInstalledRecord(c.bytes(), record), c.expected) << c.name;
    // Only a sound reading fills `record`, so only then is the vendor name checked.
    if (c.expected == RecordReading::kSound) {
      EXPECT_EQ(record.config.Text(field::kVendorName), "Zentak") << c.name;
    }
  }
}

// The install folder, desktop and Programs folder, in that order. The non-ASCII install folder
// name runs multi-byte text through path joining.
const InstalledFolders kFolders{"C:\\Program Files\\青岚 TAVRO-X", "C:\\Users\\u\\Desktop", "C:\\Users\\u\\Programs"};

RemovalStep FileStep(const std::string& path) { return {Kind::kFile, path}; }
RemovalStep FolderStep(const std::string& path) { return {Kind::kFolderIfEmpty, path}; }
RemovalStep ValueStep(RegistryRoot root, const std::string& key, const std::string& name) {
  return {Kind::kValue, key, root, name};
}

// The names follow the order of the Kind enumerators. Only current-user steps are marked HKCU.
// `within` is left out, so plans built with ExpectSteps compare kind, root, path and value name
// only.
std::string Describe(const RemovalStep& s) {
  const char* kinds[] = {"file", "folder", "tree", "vendor", "value", "key-if-empty"};
  return std::string(kinds[static_cast<int>(s.kind)]) + " " + (s.root == RegistryRoot::kCurrentUser ? "HKCU " : "") +
         s.path + (s.valueName.empty() ? "" : " : " + s.valueName);
}

void ExpectSteps(const UninstallPlan& plan, const std::vector<RemovalStep>& expected) {
  std::string got, want;
  // Steps are joined as text so that a failure prints both whole plans side by side.
  for (const RemovalStep& s : plan.steps) got += Describe(s) + "\n";
  for (const RemovalStep& s : expected) want += Describe(s) + "\n";
  EXPECT_EQ(got, want);
}

// The demo product's shape, with extra values of every kind.
TEST(PlanUninstall, ShortcutsThenFilesAndFoldersDeepestFirstThenTheRegistry) {
  SetupConfig c = Named();
  // "\Skins\..." and "\skins\..." differ only in case, and the expected plan holds a single Skins
  // folder step, so folders are matched without regard to case.
  const char* paths[] = {"\\TAVRO-X.exe", "\\Skins\\Blue\\a.skin", "\\skins\\b.skin", "\\Readme.txt",
                         "\\uninstall.exe"};
  for (int i = 0; i < 5; ++i) c.SetFile(i, {paths[i], 0, 1, 0, 1});
  c.SetInt(field::kFileCount, 5);
  c.SetShortcut(0, {"TAVRO-X", 0, 0, ""});
  c.SetShortcut(1, {"TAVRO-X", 0, 1, ""});
  c.SetShortcut(2, {"Readme", 3, 2, ""});
  // Place 0 removes the desktop link only and place 1 the group link only. Place 2 and the unknown
  // place 7 both remove the desktop link, then the group link.
  c.SetShortcut(3, {"Odd", 3, 7, ""});
  // Index 4 lies beyond ShortcutCount 4, so it gets no step.
  c.SetShortcut(4, {"快捷名称", 0, 2, ""});  // beyond the count
  c.SetInt(field::kShortcutCount, 4);
  // Under the product key, which is removed as a whole tree, so it gets no value step of its own.
  c.SetRegValue(0, {"Flag", 0, "\\Software\\Zentak\\TAVRO-X\\Options", 0, 1, "", 0});  // below the product key
  c.SetRegValue(1, {"Skin", 1, "\\Software\\Zentak\\TAVRO-X", 1, 0, "蓝色", 0});       // HKCU: not below it
  // Kept as written, without a leading backslash.
  c.SetRegValue(2, {"Count", 0, "Software\\Other", 2, 0, "", 5});
  // Kind 3 names a key with no value, and the expected plan has no step for it.
  c.SetRegValue(3, {"Key", 0, "\\Software\\Other\\Only", 3, 0, "", 0});  // a key, no value
  // The same root, key and name as entry 2, so the plan holds a single step for both.
  c.SetRegValue(4, {"Count", 0, "Software\\Other", 2, 0, "", 6});        // the same value again
  c.SetInt(field::kRegValueCount, 5);

  const UninstallPlan plan = PlanUninstall(c, kFolders);
  const std::string d = kFolders.desktop, g = kFolders.programs + "\\TAVRO-X", f = kFolders.installFolder;
  ExpectSteps(plan, {
                        FileStep(d + "\\TAVRO-X.lnk"),
                        FileStep(g + "\\TAVRO-X.lnk"),
                        FileStep(d + "\\Readme.lnk"),
                        FileStep(g + "\\Readme.lnk"),
                        FileStep(d + "\\Odd.lnk"),
                        FileStep(g + "\\Odd.lnk"),
                        FileStep(g + "\\卸载TAVRO-X.lnk"),
                        FolderStep(g),
                        FileStep(f + "\\TAVRO-X.exe"),
                        FileStep(f + "\\Skins\\Blue\\a.skin"),
                        FileStep(f + "\\skins\\b.skin"),
                        FileStep(f + "\\Readme.txt"),
                        FileStep(f + "\\uninstall.exe"),
                        FileStep(f + "\\G_ls.cx"),
                        FolderStep(f + "\\Skins\\Blue"),
                        FolderStep(f + "\\Skins"),
                        {Kind::kKeyTree, "\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\TAVRO-X"},
                        {Kind::kKeyTree, "\\Software\\Zentak\\TAVRO-X"},
                        ValueStep(RegistryRoot::kCurrentUser, "\\Software\\Zentak\\TAVRO-X", "Skin"),
                        ValueStep(RegistryRoot::kLocalMachine, "Software\\Other", "Count"),
                        {Kind::kVendorKey, "\\Software\\Zentak"},
                    });
  // `outside` lists paths that would leave their folder; none here do.
  EXPECT_TRUE(plan.outside.empty());
}

// Each file and folder is reached through the folder it lies in, which no
// folder on the way may be a link: the install folder, the desktop, the
// Programs folder (the group itself among what is checked).
TEST(PlanUninstall, EachFileAndFolderNamesTheFolderItIsReachedThrough) {
  SetupConfig c = Named();
  c.SetFile(0, {"\\Skins\\a.skin", 0, 1, 0, 1});
  c.SetInt(field::kFileCount, 1);
  c.SetShortcut(0, {"App", 0, 2, ""});
  c.SetInt(field::kShortcutCount, 1);
  std::string got;
  // Every file and folder names the shell folder it is reached through, and group items name the
  // Programs folder rather than the group itself. Registry steps have an empty `within`.
  for (const RemovalStep& s : PlanUninstall(c, kFolders).steps) got += Describe(s) + " <- " + s.within + "\n";
  const std::string d = kFolders.desktop, p = kFolders.programs, f = kFolders.installFolder;
  EXPECT_EQ(got, "file " + d + "\\App.lnk <- " + d + "\n" +                    //
                     "file " + p + "\\TAVRO-X\\App.lnk <- " + p + "\n" +       //
                     "file " + p + "\\TAVRO-X\\卸载TAVRO-X.lnk <- " + p + "\n" +  //
                     "folder " + p + "\\TAVRO-X <- " + p + "\n" +                //
                     "file " + f + "\\Skins\\a.skin <- " + f + "\n" +          //
                     "file " + f + "\\G_ls.cx <- " + f + "\n" +                  //
                     "folder " + f + "\\Skins <- " + f + "\n" +                  //
                     "tree \\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\TAVRO-X <- \n" +
                     "tree \\Software\\Zentak\\TAVRO-X <- \n" +  //
                     "vendor \\Software\\Zentak <- \n");
}

TEST(PlanUninstall, LeavesAloneWhatTheInstallationNeverMadeOrWhatIsNotTheProducts) {
  // Keeps only file and folder steps, so the cases below compare those and leave the registry
  // steps out.
  const auto fileSteps = [](const UninstallPlan& plan) {
    std::string files;
    for (const RemovalStep& s : plan.steps) {
      if (s.kind == Kind::kFile || s.kind == Kind::kFolderIfEmpty) files += Describe(s) + "\n";
    }
    return files;
  };
  const std::string d = kFolders.desktop, g = kFolders.programs, f = kFolders.installFolder;
  const struct {
    const char* name;
    std::function<void(SetupConfig&)> shape;
    InstalledFolders folders;
    std::string files;          // the file and folder steps
    std::vector<std::string> outside;
  } cases[] = {
      {"no shortcuts: the uninstall shortcut and the group", [](SetupConfig&) {}, kFolders,
       "file " + g + "\\TAVRO-X\\卸载TAVRO-X.lnk\nfolder " + g + "\\TAVRO-X\nfile " + f + "\\G_ls.cx\n", {}},
      {"shell folders unknown", [](SetupConfig& c) {
         c.SetShortcut(0, {"App", 0, 2, ""});
         c.SetInt(field::kShortcutCount, 1);
         c.SetFile(0, {"\\app.exe", 0, 1, 0, 1});
         c.SetInt(field::kFileCount, 1);
       },
       {f, "", ""}, "file " + f + "\\app.exe\nfile " + f + "\\G_ls.cx\n", {}},
      {"wildcard entries were never written, nor their folders", [](SetupConfig& c) {
         // The wildcard entry gets no file step, and its \sub folder no folder step.
         c.SetFile(0, {"\\sub\\*.txt", 0, 1, 0, 1});
         c.SetInt(field::kFileCount, 1);
       },
       {f, "", ""}, "file " + f + "\\G_ls.cx\n", {}},
      {"paths that climb out of the install folder", [](SetupConfig& c) {
         c.SetFile(0, {"\\..\\..\\Windows\\win.ini", 0, 1, 0, 1});
         // A ". ." segment is refused like "..".
         c.SetFile(1, {"\\a\\. .\\b.txt", 0, 1, 0, 1});
         // Joined without a separator, so the path becomes f + "x.txt", beside the folder.
         c.SetFile(2, {"x.txt", 0, 1, 0, 1});  // no leading backslash: beside the folder
         // "...x" is an ordinary name: it is removed, followed by its folder \ok.
         c.SetFile(3, {"\\ok\\...x", 0, 1, 0, 1});
         c.SetInt(field::kFileCount, 4);
       },
       {f, "", ""}, "file " + f + "\\ok\\...x\nfile " + f + "\\G_ls.cx\nfolder " + f + "\\ok\n",
       {f + "\\..\\..\\Windows\\win.ini", f + "\\a\\. .\\b.txt", f + "x.txt"}},
      {"captions and a group that are no plain file names", [](SetupConfig& c) {
         // A group named ".." is dropped, and with it every group link, the uninstall shortcut and
         // the group folder; the caption with separators and the one with ':' are dropped too.
         c.SetText(field::kProductName, "..");
         c.SetShortcut(0, {"..\\..\\x", 0, 2, ""});
         c.SetShortcut(1, {"a:b", 0, 0, ""});
         c.SetShortcut(2, {"乗", 0, 2, ""});  // a double-byte character, not a separator
         c.SetInt(field::kShortcutCount, 3);
         c.SetFile(0, {"\\app.exe", 0, 1, 0, 1});
         c.SetInt(field::kFileCount, 1);
       },
       kFolders, "file " + d + "\\乗.lnk\nfile " + f + "\\app.exe\nfile " + f + "\\G_ls.cx\n", {}},
      {"a group below another, which the engine makes none of", [](SetupConfig& c) {
         // A group name holding "/" gets no group steps; only the desktop link remains.
         c.SetText(field::kProductName, "A/B");
         c.SetShortcut(0, {"App", 0, 2, ""});
         c.SetInt(field::kShortcutCount, 1);
         c.SetFile(0, {"\\app.exe", 0, 1, 0, 1});
         c.SetInt(field::kFileCount, 1);
       },
       kFolders, "file " + d + "\\App.lnk\nfile " + f + "\\app.exe\nfile " + f + "\\G_ls.cx\n", {}},
      {"a group of dots alone: the Programs folder itself", [](SetupConfig& c) { c.SetText(field::kProductName, "..."); },
       kFolders,
       "file " + f + "\\G_ls.cx\n", {}},
  };
  for (const auto& c : cases) {
    SetupConfig record = Named();
    c.shape(record);
    const UninstallPlan plan = PlanUninstall(record, c.folders);
    EXPECT_EQ(fileSteps(plan), c.files) << c.name;
    EXPECT_EQ(plan.outside, c.outside) << c.name;
  }
}

// Version A of a product: files in the folder and a subfolder, a readme
// with its shortcut, a web site, extra values.
SetupConfig VersionA() {
  SetupConfig c = Named();
  c.SetText(field::kWebSite, "https://zentak.example");
  c.SetFile(0, {"\\TAVRO-X.exe", 0, 1, 0, 1});
  c.SetFile(1, {"\\Readme.txt", 0, 1, 0, 1});
  c.SetFile(2, {"\\Skins\\a.skin", 0, 1, 0, 1});
  c.SetFile(3, {"\\uninstall.exe", 0, 1, 0, 1});
  c.SetInt(field::kFileCount, 4);
  // Place 2 puts TAVRO-X on the desktop and in the group; Readme, at place 1, is in the group
  // only.
  c.SetShortcut(0, {"TAVRO-X", 0, 2, ""});
  c.SetShortcut(1, {"Readme", 1, 1, ""});
  c.SetInt(field::kShortcutCount, 2);
  // "TAVRO-X Settings" is a sibling of the product key, not below it, and in HKCU as well, so the
  // product key's tree removal never covers it.
  c.SetRegValue(0, {"Skin", 1, "\\Software\\Zentak\\TAVRO-X Settings", 1, 0, "蓝色", 0});
  c.SetRegValue(1, {"Flag", 0, "\\Software\\Zentak\\TAVRO-X\\Options", 0, 1, "", 0});
  c.SetInt(field::kRegValueCount, 2);
  return c;
}

// What an upgrade removes of the earlier installation before the new one
// is written: only what the new one will not make again.
TEST(PlanUpgradeCleanup, RemovesWhatTheEarlierInstallationMadeAndTheNewOneMakesNoMore) {
  const std::string d = kFolders.desktop, g = kFolders.programs + "\\TAVRO-X", f = kFolders.installFolder;
  const std::string uninstallKey = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\TAVRO-X";
  const struct {
    const char* name;
    std::function<void(SetupConfig&)> change;  // version B, from A
    std::vector<RemovalStep> steps;
  } cases[] = {
      {"the same version again (a repair)", [](SetupConfig&) {}, {}},
      {"a file dropped, its shortcut with it",
       [](SetupConfig& c) {
         c.SetFile(1, {"\\Skins\\b.skin", 0, 1, 0, 1});
         // Readme.txt is replaced and the count drops to 1, so Readme's shortcut goes too. Skins
         // stays in use through b.skin.
         c.SetInt(field::kShortcutCount, 1);
       },
       {FileStep(g + "\\Readme.lnk"), FileStep(f + "\\Readme.txt")}},
      {"a subfolder emptied, another folder made",
       [](SetupConfig& c) { c.SetFile(2, {"\\Themes\\a.skin", 0, 1, 0, 1}); },
       {FileStep(f + "\\Skins\\a.skin"), FolderStep(f + "\\Skins")}},
      {"a file kept whose name changed case only: written again",
       [](SetupConfig& c) { c.SetFile(2, {"\\SKINS\\A.skin", 0, 1, 0, 1}); }, {}},
      {"a shortcut renamed, one moved off the desktop",
       [](SetupConfig& c) {
         // Moving TAVRO-X to the group only removes just its desktop link, and the renamed Readme
         // removes the old group link.
         c.SetShortcut(0, {"TAVRO-X", 0, 1, ""});
         c.SetShortcut(1, {"Read me", 1, 1, ""});
       },
       {FileStep(d + "\\TAVRO-X.lnk"), FileStep(g + "\\Readme.lnk")}},
      {"the group renamed (a new product name): the uninstall entry with it",
       [](SetupConfig& c) { c.SetText(field::kProductName, "TAVRO-X 2"); },
       {FileStep(g + "\\TAVRO-X.lnk"), FileStep(g + "\\Readme.lnk"), FileStep(g + "\\卸载TAVRO-X.lnk"), FolderStep(g),
        {Kind::kKeyTree, uninstallKey}}},
      {"an extra value dropped, another kept in a changed kind",
       [](SetupConfig& c) {
         // Skin is kept, its kind changed, and it is not removed. Flag is dropped, and because the
         // product key now stays it gets its own value step, unlike at uninstall.
         c.SetRegValue(0, {"Skin", 1, "\\Software\\Zentak\\TAVRO-X Settings", 2, 0, "", 3});
         c.SetInt(field::kRegValueCount, 1);
       },
       {ValueStep(RegistryRoot::kLocalMachine, "\\Software\\Zentak\\TAVRO-X\\Options", "Flag")}},
      {"an extra value moved to another key and the other root",
       [](SetupConfig& c) { c.SetRegValue(0, {"Skin", 0, "\\Software\\Zentak\\TAVRO-X Settings", 1, 0, "蓝色", 0}); },
       {ValueStep(RegistryRoot::kCurrentUser, "\\Software\\Zentak\\TAVRO-X Settings", "Skin")}},
      {"no web site: the uninstall entry's value goes, the vendor's shared one stays",
       [](SetupConfig& c) { c.SetText(field::kWebSite, ""); },
       {ValueStep(RegistryRoot::kLocalMachine, uninstallKey, "URLInfoAbout")}},
      {"another vendor: the earlier vendor key, when nothing else is in it",
       [](SetupConfig& c) { c.SetText(field::kVendorName, "Zentak Labs"); },
       {{Kind::kKeyTree, "\\Software\\Zentak\\TAVRO-X"}, {Kind::kVendorKey, "\\Software\\Zentak"}}},
  };
  for (const auto& c : cases) {
    SetupConfig next = VersionA();
    c.change(next);
    // The arguments are the earlier record, its folders, what it created (none here), the new
    // record and the new install folder. With the same folder, the plan has nothing to inspect
    // beyond its steps.
    const UninstallPlan plan = PlanUpgradeCleanup(VersionA(), kFolders, {}, next, kFolders.installFolder);
    SCOPED_TRACE(c.name);
    ExpectSteps(plan, c.steps);
    // Nothing to look into: what stays in the folder is the new installation's.
    EXPECT_EQ(plan.installFolder, "");
    EXPECT_EQ(plan.groupFolder, "");
  }
}

TEST(PlanUpgradeCleanup, EachStepIsReachedThroughTheEarlierFolders) {
  SetupConfig next = VersionA();
  next.SetInt(field::kFileCount, 1);
  next.SetInt(field::kShortcutCount, 1);
  std::string got;
  for (const RemovalStep& s : PlanUpgradeCleanup(VersionA(), kFolders, {}, next, kFolders.installFolder).steps) {
    got += Describe(s) + " <- " + s.within + "\n";
  }
  const std::string p = kFolders.programs, f = kFolders.installFolder;
  // Each upgrade step names the earlier installation's shell folder, just as the uninstall steps
  // do.
  EXPECT_EQ(got, "file " + p + "\\TAVRO-X\\Readme.lnk <- " + p + "\n" +  //
                     "file " + f + "\\Readme.txt <- " + f + "\n" +       //
                     "file " + f + "\\Skins\\a.skin <- " + f + "\n" +    //
                     "file " + f + "\\uninstall.exe <- " + f + "\n" +    //
                     "folder " + f + "\\Skins <- " + f + "\n");
}

// Another folder: the earlier installation goes whole, as its uninstaller
// would remove it; the same folder in other letters' case is the same.
TEST(PlanUpgradeCleanup, AnotherFolderRemovesTheEarlierInstallationWhole) {
  const UninstallPlan whole = PlanUninstall(VersionA(), kFolders);
  // Moving to another folder plans the earlier installation's full uninstall, then its install
  // folder when empty, reached through its parent.
  const UninstallPlan moved = PlanUpgradeCleanup(VersionA(), kFolders, {}, VersionA(), "D:\\TAVRO-X");
  std::vector<RemovalStep> steps = whole.steps;
  // Then the earlier install folder itself, when empty.
  steps.push_back({Kind::kFolderIfEmpty, kFolders.installFolder, RegistryRoot::kLocalMachine, {}, "C:\\Program Files"});
  EXPECT_EQ(moved.steps, steps);
  // Read-only files are kept here but not by the uninstaller.
  EXPECT_TRUE(moved.keepReadOnlyFiles);  // unlike the uninstaller
  EXPECT_FALSE(whole.keepReadOnlyFiles);
  EXPECT_EQ(moved.installFolder, kFolders.installFolder);
  EXPECT_EQ(moved.groupFolder, whole.groupFolder);
  // The earlier folder spelt in other case counts as the same folder, so nothing is removed.
  EXPECT_TRUE(PlanUpgradeCleanup(VersionA(), kFolders, {}, VersionA(), "c:\\PROGRAM FILES\\青岚 tavro-x").steps.empty());
  // A file of the earlier record that climbed out of its folder is never
  // touched, only named.
  SetupConfig odd = VersionA();
  odd.SetFile(4, {"\\..\\x.txt", 0, 1, 0, 1});
  odd.SetInt(field::kFileCount, 5);
  // The climbing file is only listed in `outside`.
  EXPECT_EQ(PlanUpgradeCleanup(odd, kFolders, {}, VersionA(), "D:\\TAVRO-X").outside,
            std::vector<std::string>{kFolders.installFolder + "\\..\\x.txt"});
  EXPECT_TRUE(PlanUpgradeCleanup(odd, kFolders, {}, VersionA(), kFolders.installFolder).steps.empty());
}

TEST(CreatedItems, KeysWrittenAreEveryKeyDownToTheVendorKeyAndTheExtraValuesKeysButTheProductsOwnTrees) {
  SetupConfig c = VersionA();
  // "Software\乗" is one key; the backslash byte inside the character does not split it.
  c.SetRegValue(2, {"Key", 0, "Software\\乗\\Sub", 3, 0, "", 0});  // a key alone; 乗's second byte is a backslash
  c.SetInt(field::kRegValueCount, 3);
  std::string got;
  for (const KeyName& key : KeysWritten(DescribeInstallation(c, kFolders.installFolder))) {
    got += CreatedKeyText(key) + "\n";
  }
  // Every key from the root down to each key written, without the leading backslash, HKLM's vendor
  // key first. Keys inside the product key's tree (Options) are left out, because that tree goes
  // as a whole.
  EXPECT_EQ(got,
            "HKLM\\Software\nHKLM\\Software\\Zentak\n"  // the vendor key; the product key's tree goes whole
            "HKCU\\Software\nHKCU\\Software\\Zentak\nHKCU\\Software\\Zentak\\TAVRO-X Settings\n"
            "HKLM\\Software\\乗\nHKLM\\Software\\乗\\Sub\n");
}

TEST(CreatedItems, ReadBackAsWrittenAndMergedWithoutRepeats) {
  for (const KeyName& key : {KeyName{RegistryRoot::kCurrentUser, "\\Software\\Zentak"},
                             KeyName{RegistryRoot::kLocalMachine, "\\Software\\青岚"}}) {
    // Parsing the text form gives back the same root and path, leading backslash included.
    EXPECT_EQ(ParseCreatedKey(CreatedKeyText(key)), key);
  }
  // A path without a leading backslash gives the same text.
  EXPECT_EQ(CreatedKeyText({RegistryRoot::kLocalMachine, "Software\\X"}), "HKLM\\Software\\X");
  for (const char* odd : {"", "HKLM\\", "HKLM", "HKCR\\Software", "Software\\X", "hklm\\Software"}) {
    // An empty key, a root with no path, an unknown or lower-case root, and a path with no root
    // are all refused.
    EXPECT_FALSE(ParseCreatedKey(odd)) << odd;
  }
  const CreatedItems earlier{{{RegistryRoot::kCurrentUser, "\\Software\\Zentak"}}, {"C:\\Zentak"}};
  const CreatedItems now{{{RegistryRoot::kCurrentUser, "\\SOFTWARE\\zentak"}, {RegistryRoot::kLocalMachine, "\\Software\\Zentak"}},
                         {"c:\\zentak", "D:\\Zentak"}};
  // Entries equal apart from case keep the earlier spelling; new ones follow in order.
  EXPECT_EQ(MergeCreated(earlier, now),
            (CreatedItems{{{RegistryRoot::kCurrentUser, "\\Software\\Zentak"}, {RegistryRoot::kLocalMachine, "\\Software\\Zentak"}},
                          {"C:\\Zentak", "D:\\Zentak"}}));
}

// What the installations made goes when empty, deepest first: at uninstall
// the keys after everything else, the folders above the install folder
// left to the self-removal; at an upgrade what the new one uses no more.
TEST(CreatedItems, GoWhenEmptyAtUninstallAndWhenAnUpgradeUsesThemNoMore) {
  const CreatedItems created{{{RegistryRoot::kCurrentUser, "\\Software\\Zentak"},
                              {RegistryRoot::kCurrentUser, "\\Software\\Zentak\\TAVRO-X Settings"},
                              {RegistryRoot::kLocalMachine, "\\Software\\Zentak"}},
                             {"C:\\Program Files", "C:\\Program Files\\青岚"}};
  const InstalledFolders folders{"C:\\Program Files\\青岚\\TAVRO-X", "", ""};
  const UninstallPlan plan = PlanUninstall(VersionA(), folders, created);
  // Created keys come last, deepest first, each removed only if empty; HKCU is listed before HKLM.
  const std::vector<RemovalStep> tail(plan.steps.end() - 3, plan.steps.end());
  EXPECT_EQ(tail, (std::vector<RemovalStep>{{Kind::kKeyIfEmpty, "\\Software\\Zentak\\TAVRO-X Settings", RegistryRoot::kCurrentUser},
                                            {Kind::kKeyIfEmpty, "\\Software\\Zentak", RegistryRoot::kCurrentUser},
                                            {Kind::kKeyIfEmpty, "\\Software\\Zentak", RegistryRoot::kLocalMachine}}));
  // Created folders above the install folder are left to the self-removal, deepest first, rather
  // than planned as steps.
  EXPECT_EQ(plan.foldersAbove, (std::vector<std::string>{"C:\\Program Files\\青岚", "C:\\Program Files"}));

  // B no longer writes the HKCU value, into another folder below the same parent.
  SetupConfig next = VersionA();
  next.SetRegValue(0, {"Flag", 0, "\\Software\\Zentak\\TAVRO-X\\Options", 0, 1, "", 0});
  next.SetInt(field::kRegValueCount, 1);
  // B drops the HKCU Skin value, so that value and then its created keys go, deepest first. HKLM
  // Zentak stays because B still uses it.
  const UninstallPlan same = PlanUpgradeCleanup(VersionA(), folders, created, next, "C:\\Program Files\\青岚\\TAVRO-X");
  std::string got;
  for (const RemovalStep& s : same.steps) got += Describe(s) + " <- " + s.within + "\n";
  EXPECT_EQ(got,
            "value HKCU \\Software\\Zentak\\TAVRO-X Settings : Skin <- \n"
            "key-if-empty HKCU \\Software\\Zentak\\TAVRO-X Settings <- \n"
            "key-if-empty HKCU \\Software\\Zentak <- \n");
  const UninstallPlan moved = PlanUpgradeCleanup(VersionA(), folders, created, VersionA(), "D:\\TAVRO-X");
  got.clear();
  // Moving away removes the earlier install folder and then each created folder above it, deepest
  // first, each reached through its parent; C:\Program Files is reached through "C:\".
  for (auto s = moved.steps.end() - 3; s != moved.steps.end(); ++s) got += Describe(*s) + " <- " + s->within + "\n";
  EXPECT_EQ(got,
            "folder C:\\Program Files\\青岚\\TAVRO-X <- C:\\Program Files\\青岚\n"
            "folder C:\\Program Files\\青岚 <- C:\\Program Files\n"
            "folder C:\\Program Files <- C:\\\n");
}

}  // namespace
}  // namespace setup
