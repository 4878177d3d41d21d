/*
 * Pins the byte layout of the 207160-byte SetupConfig record to literal offsets, and checks how
 * its accessors read and write length-prefixed texts, 32-bit integers and the three 256-entry
 * tables. LayoutCases gives one case per field and per sampled table entry: a writer, the exact
 * bytes it must leave at fixed offsets, and a check that reads the field back.
 * EveryFieldSitsAtItsPinnedOffset runs each case on a record filled with 0xEE, so any byte written
 * outside the pins shows. The remaining tests cover how a text's length byte is honoured,
 * truncation and stale bytes on write, table bounds, and how stored counts clamp to the entries in
 * use.
 */
#include "package/setup_config.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.h"

namespace setup {
namespace {

// The layout pinned by the numbers of the format itself, not by the
// constants the code reads it with: each field is written through the
// accessors into a record of 0xEE bytes, which must then equal that record
// with exactly the pinned bytes put at the pinned offsets; and the accessors
// read the field back from those bytes.
struct Pinned {
  // Offset in the record where these bytes must begin.
  size_t offset;
  // The exact bytes expected there; every byte of the record outside the pins must keep its 0xEE
  // fill.
  std::vector<uint8_t> bytes;
};

// One length byte, then the characters, with no terminator: "Readme" gives {6, 'R', 'e', 'a', 'd',
// 'm', 'e'}. Callers pass at most 128 characters, so the length fits in the byte.
std::vector<uint8_t> Short(std::string_view text) {
  std::vector<uint8_t> b{static_cast<uint8_t>(text.size())};
  b.insert(b.end(), text.begin(), text.end());
  return b;
}

// Lowest byte first: 0x01020304 gives {0x04, 0x03, 0x02, 0x01}.
std::vector<uint8_t> Le32(uint32_t v) {
  return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
          static_cast<uint8_t>(v >> 24)};
}

// `write` changes one field, `pins` are the bytes that must then differ from the fill, and
// `expectRead` checks the accessor against a record that holds only the pinned bytes.
struct LayoutCase {
  std::string what;
  std::function<void(SetupConfig&)> write;
  std::vector<Pinned> pins;
  std::function<void(const SetupConfig&)> expectRead;
};

// Each text field takes one length byte plus its capacity, so the next offset is offset + capacity
// + 1. AuthorName at 0 with 128 puts VendorName at 129, and ReleaseDate at 645 with 8 puts
// ProductName at 654.
std::vector<LayoutCase> LayoutCases() {
  std::vector<LayoutCase> cases;
  const struct {
    const char* name;
    ShortStringField field;
    size_t offset, capacity;
  } texts[] = {
      {"AuthorName", field::kAuthorName, 0, 128},         {"VendorName", field::kVendorName, 129, 128},
      {"WebSite", field::kWebSite, 258, 128},             {"CopyrightText", field::kCopyrightText, 387, 128},
      {"VersionText", field::kVersionText, 516, 128},     {"ReleaseDate", field::kReleaseDate, 645, 8},
      {"ProductName", field::kProductName, 654, 128},     {"FolderName", field::kFolderName, 783, 128},
      {"CategoryText", field::kCategoryText, 912, 128},   {"IntroText", field::kIntroText, 1041, 128},
      {"InstallDate", field::kInstallDate, 1170, 8},      {"SecondDate", field::kSecondDate, 1179, 8},
      {"InstallFolder", field::kInstallFolder, 1188, 128},
  };
  // Longer than any capacity, each byte different: a field cut short, too
  // long or shifted shows.
  std::string longText;
  // Cycles through '!' to 'z' (90 characters), so 200 characters are longer than every capacity,
  // and neighbouring bytes differ.
  for (int i = 0; i < 200; ++i) longText += static_cast<char>('!' + i % 90);
  for (const auto& t : texts) {
    // SetText keeps only the first `capacity` characters, so this is what the field must hold
    // afterwards.
    const std::string cut = longText.substr(0, t.capacity);
    // Both lambdas capture by value, because the cases outlive `t` and `longText`, which are local
    // to this function.
    cases.push_back({t.name, [=](SetupConfig& c) { c.SetText(t.field, longText); }, {{t.offset, Short(cut)}},
                     [=](const SetupConfig& c) { EXPECT_EQ(c.Text(t.field), cut); }});
  }

  // Each count sits directly after its table: FileCount at 1324 + 256 * 140 = 37164, ShortcutCount
  // at 37168 + 256 * 268 = 105776, and RegValueCount at 105780 + 256 * 396 = 207156, whose four
  // bytes end the 207160-byte record.
  const struct {
    const char* name;
    size_t field, offset;
    // PackChecksum's result is cast to int32_t so that all four accessors compare against the same
    // signed value.
    int32_t (*read)(const SetupConfig&);
  } ints[] = {
      {"PackChecksum", field::kPackChecksum, 1320,
       [](const SetupConfig& c) { return static_cast<int32_t>(c.PackChecksum()); }},
      {"FileCount", field::kFileCount, 37164, [](const SetupConfig& c) { return c.FileCount(); }},
      {"ShortcutCount", field::kShortcutCount, 105776, [](const SetupConfig& c) { return c.ShortcutCount(); }},
      {"RegValueCount", field::kRegValueCount, 207156, [](const SetupConfig& c) { return c.RegValueCount(); }},
  };
  for (const auto& n : ints) {
    // -0x76543211 is 0x89ABCDEF as unsigned. Its four bytes are distinct and its sign bit is set,
    // so a swapped byte order, a short write or a sign error shows.
    cases.push_back({n.name, [=](SetupConfig& c) { c.SetInt(n.field, -0x76543211); },
                     {{n.offset, Le32(static_cast<uint32_t>(-0x76543211))}},
                     [=](const SetupConfig& c) { EXPECT_EQ(n.read(c), -0x76543211); }});
  }

  // The first, the second (which proves the stride) and the last entry of each 256-entry table.
  for (const int i : {0, 1, 255}) {
    const std::string at = "[" + std::to_string(i) + "]";
    // File entries have a 140-byte stride from 1324. RelPath is a 128-character text at +0,
    // followed by single bytes at +129 and +130, then two int32 values at +132 and +136.
    const size_t file = 1324 + 140 * static_cast<size_t>(i);
    cases.push_back({"Files" + at, [=](SetupConfig& c) { c.SetFile(i, {"\\a\\b.txt", 7, 1, 0x01020304, 0x0A0B0C0D}); },
                     {{file, Short("\\a\\b.txt")},
                      {file + 129, {7}},
                      {file + 130, {1}},
                      {file + 132, Le32(0x01020304)},
                      {file + 136, Le32(0x0A0B0C0D)}},
                     [=](const SetupConfig& c) {
                       const SetupFileEntry e = c.File(i);
                       EXPECT_EQ(e.relPath, "\\a\\b.txt");
                       EXPECT_EQ(e.reserved, 7);
                       EXPECT_EQ(e.entryFlag, 1);
                       EXPECT_EQ(e.offset, 0x01020304);
                       EXPECT_EQ(e.size, 0x0A0B0C0D);
                     }});
    // Shortcut entries have a 268-byte stride from 37168: caption at +0, fileIndex at +132, place
    // at +136, and arguments as a text at +137.
    const size_t shortcut = 37168 + 268 * static_cast<size_t>(i);
    cases.push_back({"Shortcuts" + at, [=](SetupConfig& c) { c.SetShortcut(i, {"Readme", 0x11223344, 2, "/x y"}); },
                     {{shortcut, Short("Readme")},
                      {shortcut + 132, Le32(0x11223344)},
                      {shortcut + 136, {2}},
                      {shortcut + 137, Short("/x y")}},
                     [=](const SetupConfig& c) {
                       const SetupShortcutEntry e = c.Shortcut(i);
                       EXPECT_EQ(e.caption, "Readme");
                       EXPECT_EQ(e.fileIndex, 0x11223344);
                       EXPECT_EQ(e.place, 2);
                       EXPECT_EQ(e.arguments, "/x y");
                     }});
    // Registry entries have a 396-byte stride from 105780, with the signed integer value in the
    // last four bytes, +392 to +395.
    const size_t reg = 105780 + 396 * static_cast<size_t>(i);
    cases.push_back({"RegValues" + at,
                     [=](SetupConfig& c) { c.SetRegValue(i, {"Name", 1, "\\Software\\V", 2, 1, "text", -5}); },
                     {{reg, Short("Name")},
                      {reg + 129, {1}},
                      {reg + 130, Short("\\Software\\V")},
                      {reg + 259, {2}},
                      {reg + 260, {1}},
                      {reg + 261, Short("text")},
                      {reg + 392, Le32(static_cast<uint32_t>(-5))}},
                     [=](const SetupConfig& c) {
                       const SetupRegValueEntry e = c.RegValue(i);
                       EXPECT_EQ(e.valueName, "Name");
                       EXPECT_EQ(e.useCurrentUser, 1);
                       EXPECT_EQ(e.keyPath, "\\Software\\V");
                       EXPECT_EQ(e.kind, 2);
                       EXPECT_EQ(e.boolValue, 1);
                       EXPECT_EQ(e.stringValue, "text");
                       EXPECT_EQ(e.intValue, -5);
                     }});
  }
  return cases;
}

TEST(SetupConfig, EveryFieldSitsAtItsPinnedOffset) {
  for (const LayoutCase& c : LayoutCases()) {
    SCOPED_TRACE(c.what);
    SetupConfig written;
    std::fill(written.bytes().begin(), written.bytes().end(), 0xEE);
    SetupConfig pinned = written;
    for (const Pinned& p : c.pins) std::copy(p.bytes.begin(), p.bytes.end(), pinned.bytes().begin() + p.offset);

    c.write(written);
    // std::mismatch returns the end when the ranges are equal, so a distance of 207160 means the
    // write changed exactly the pinned bytes. A smaller value is the first offset that differs.
    const auto differs = std::mismatch(written.bytes().begin(), written.bytes().end(), pinned.bytes().begin()).first;
    EXPECT_EQ(differs - written.bytes().begin(), 207160) << "the first offset where the written record differs";
    // The read is checked on the pinned record rather than the written one, so a reader and writer
    // that share the same wrong offset cannot pass together.
    c.expectRead(pinned);
  }
  EXPECT_EQ(SetupConfig().bytes().size(), 207160u);
}

TEST(SetupConfig, ShortStringsReadExactlyTheirLength) {
  SetupConfig c;
  auto b = c.bytes();
  // 516 is VersionText's length byte; its characters start at 517.
  b[516] = 5;
  std::memcpy(&b[517], "V18.59a", 7);  // stale bytes after the length
  EXPECT_EQ(c.Text(field::kVersionText), "V18.5");
  b[516] = 0;
  EXPECT_EQ(c.Text(field::kVersionText), "");
  // A length of 200 at ReleaseDate, whose capacity is 8, reads only 8 bytes.
  b[645] = 200;  // a length beyond the capacity never reads past the field
  EXPECT_EQ(c.Text(field::kReleaseDate).size(), 8u);
}

TEST(SetupConfig, WritingCutsToTheCapacityAndKeepsStaleBytes) {
  SetupConfig c;
  // Ten characters into InstallDate, whose capacity is 8, keep "20040201".
  c.SetText(field::kInstallDate, "2004020199");
  EXPECT_EQ(c.Text(field::kInstallDate), "20040201");
  c.SetText(field::kVersionText, "V18.59a");
  // A shorter text rewrites only the length byte and its own characters, so the third character of
  // "V18.59a", at 519, stays '8'.
  c.SetText(field::kVersionText, "V1");
  EXPECT_EQ(c.Text(field::kVersionText), "V1");
  EXPECT_EQ(c.bytes()[517 + 2], '8');  // left as it was
  c.SetText(field::kInstallFolder, std::string(300, 'x'));
  EXPECT_EQ(c.InstallFolder(), std::string(128, 'x'));
}

TEST(SetupConfig, TableEntriesRoundTripAtTheirOffsets) {
  SetupConfig c;
  c.SetFile(255, {"\\a\\b.txt", 0, 1, 100, 42});
  c.SetShortcut(3, {"Readme", 2, 1, "/x"});
  c.SetRegValue(1, {"Name", 1, "\\Software\\V", 2, 1, "text", -5});
  const auto b = c.bytes();
  const size_t file255 = 1324 + 255 * 140;
  // The length byte of "\a\b.txt" is 8.
  EXPECT_EQ(b[file255], 8);
  EXPECT_EQ(b[file255 + 130], 1);
  EXPECT_EQ(ReadInt32LE(b, file255 + 132), 100);
  EXPECT_EQ(ReadInt32LE(b, file255 + 136), 42);
  const size_t sc3 = 37168 + 3 * 268;
  // fileIndex 2 at +132, place 1 at +136, and the length byte of "/x" (2) at +137.
  EXPECT_EQ(ReadInt32LE(b, sc3 + 132), 2);
  EXPECT_EQ(b[sc3 + 136], 1);
  EXPECT_EQ(b[sc3 + 137], 2);
  const size_t rv1 = 105780 + 396;
  EXPECT_EQ(b[rv1 + 129], 1);
  EXPECT_EQ(b[rv1 + 259], 2);
  EXPECT_EQ(ReadInt32LE(b, rv1 + 392), -5);

  const SetupRegValueEntry r = c.RegValue(1);
  EXPECT_EQ(r.keyPath, "\\Software\\V");
  EXPECT_EQ(r.stringValue, "text");
  EXPECT_EQ(c.Shortcut(3).arguments, "/x");
  EXPECT_EQ(c.File(255).relPath, "\\a\\b.txt");
  // Valid indices are 0 to 255; both 256 and -1 throw std::out_of_range.
  EXPECT_THROW(c.File(256), std::out_of_range);
  EXPECT_THROW(c.Shortcut(-1), std::out_of_range);
}

TEST(SetupConfig, CountsOfZeroOrLessAreEmptyAndAbove256AreCapped) {
  const struct {
    int32_t stored;
    int inUse;
  } cases[] = {{0, 0}, {-1, 0}, {INT32_MIN, 0}, {4, 4}, {256, 256}, {257, 256}, {INT32_MAX, 256}};
  // Non-positive counts give 0 and counts above 256 give 256, including INT32_MIN and INT32_MAX.
  for (const auto& c : cases) EXPECT_EQ(EntriesInUse(c.stored), c.inUse) << c.stored;
}

}  // namespace
}  // namespace setup
