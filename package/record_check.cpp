/*
 * Collects every problem with a record instead of stopping at the first. It checks the three
 * counts against the table capacity, and three name fields through IsKeyName. It checks each file
 * entry in use against the payload's size and the install folder, and each shortcut in use against
 * the number of file entries in use. The result is empty when nothing is wrong.
 */
#include "package/record_check.h"

#include "package/installation.h"

namespace setup {
namespace {

void CheckCount(const char* name, int32_t count, std::vector<std::string>& problems) {
  // Only counts above the capacity are reported here; how many entries the loops below visit is
  // left to EntriesInUse.
  if (count > kTableCapacity) {
    problems.push_back(std::string(name) + " is " + std::to_string(count) + ", above the table's 256 entries");
  }
}

}  // namespace

bool FileEntryFits(const SetupFileEntry& entry, uint64_t payloadSize) {
  // Negative values are refused before the casts, because a cast would wrap them. For example,
  // offset -1 with size 1 would become 2^64-1 plus 1, wrap to 0, and pass the test below.
  if (entry.offset < 0 || entry.size < 0) return false;
  // An entry that ends exactly at the payload's end fits: offset 90, size 10 and payload 100 give
  // 100 <= 100.
  return static_cast<uint64_t>(entry.offset) + static_cast<uint64_t>(entry.size) <= payloadSize;
}

std::vector<std::string> FindRecordProblems(const SetupConfig& config, uint64_t payloadSize) {
  std::vector<std::string> problems;
  CheckCount("FileCount", config.FileCount(), problems);
  CheckCount("ShortcutCount", config.ShortcutCount(), problems);
  CheckCount("RegValueCount", config.RegValueCount(), problems);

  for (const auto& [name, f] : {std::pair{"VendorName", field::kVendorName}, std::pair{"FolderName", field::kFolderName},
                                 std::pair{"ProductName", field::kProductName}}) {
    // The messages name only the field, never its text.
    if (!IsKeyName(config.Text(f))) {
      problems.push_back(std::string(name) + " does not name one registry key: it is blank or holds a backslash");
    }
  }

  const int files = EntriesInUse(config.FileCount());
  // `files` also bounds each shortcut's FileIndex below, so a shortcut may point only at a file
  // entry that is in use.
  for (int i = 0; i < files; ++i) {
    const SetupFileEntry e = config.File(i);
    if (!FileEntryFits(e, payloadSize)) {
      problems.push_back("Files[" + std::to_string(i) + "] (Offset " + std::to_string(e.offset) + ", Size " +
                         std::to_string(e.size) + ") lies outside the payload of " +
                         std::to_string(payloadSize) + " bytes");
    }
    // A wildcard entry makes nothing, wherever it would lie.
    if (!IsPatternEntry(e.relPath) && !StaysInFolder(e.relPath)) {
      problems.push_back("Files[" + std::to_string(i) + "].RelPath leaves the install folder");
    }
  }
  const int shortcuts = EntriesInUse(config.ShortcutCount());
  for (int i = 0; i < shortcuts; ++i) {
    const int32_t index = config.Shortcut(i).fileIndex;
    // With 3 files in use, indexes 0 to 2 pass and 3 is reported.
    if (index < 0 || index >= files) {
      problems.push_back("Shortcuts[" + std::to_string(i) + "].FileIndex " + std::to_string(index) +
                         " is outside the file table of " + std::to_string(files) + " entries");
    }
  }
  return problems;
}

}  // namespace setup
