/*
 * Trims and judges the folder page's text by byte rules, and for a folder given on the command
 * line also checks the form of each part and compares it with the machine's reserved folders.
 * ComparableParts reduces a path to lower-case parts without trailing dots and blanks. Names,
 * AnyNames and InOneOf match those parts against reserved folders: exactly, or as a leading run,
 * or as the direct parent. ProposedFolder joins a browsed folder with a folder name.
 */
#include "wizard/rules/folder_rules.h"

#include <algorithm>

#include "base/strings.h"
#include "package/name_rules.h"

namespace setup {
namespace {

bool IsLatinLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The parts of a path, empty ones passed over, each as the system names it:
// without trailing dots and blanks, Latin letters in lower case.
std::vector<std::string> ComparableParts(std::string_view path) {
  std::vector<std::string> parts;
  size_t start = 0;
  // The loop runs one step past the end, so the last part is taken at i == size; "C:\Ab. \x" gives
  // "c:", "ab" and "x".
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i < path.size() && !IsPathSeparator(path[i])) continue;
    std::string_view part = path.substr(start, i - start);
    while (!part.empty() && (part.back() == '.' || part.back() == ' ')) part.remove_suffix(1);
    if (!part.empty()) parts.push_back(AsciiLower(part));
    start = i + 1;
  }
  return parts;
}

// Whether `parts` are those of `folder`, or of a folder in it when `orBelow`.
bool Names(const std::vector<std::string>& parts, std::string_view folder, bool orBelow) {
  const std::vector<std::string> reserved = ComparableParts(folder);
  // A reserved folder with no parts matches nothing. Without orBelow the counts must be equal, so
  // "C:\Windows\x" is below "C:\Windows" but is not that folder.
  if (reserved.empty() || parts.size() < reserved.size() || (!orBelow && parts.size() != reserved.size())) return false;
  return std::equal(reserved.begin(), reserved.end(), parts.begin());
}

bool AnyNames(const std::vector<std::string>& parts, const std::vector<std::string>& folders, bool orBelow) {
  return std::any_of(folders.begin(), folders.end(), [&](const std::string& f) { return Names(parts, f, orBelow); });
}

// Whether `parts` name a folder directly in one of `folders`.
bool InOneOf(const std::vector<std::string>& parts, const std::vector<std::string>& folders) {
  if (parts.empty()) return false;
  // The parent is every part but the last, matched exactly: "C:\Users\x" has parent "c:", "users".
  const std::vector<std::string> parent(parts.begin(), parts.end() - 1);
  return AnyNames(parent, folders, false);
}

}  // namespace

std::string TrimFolderText(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return std::string(text);
}

FolderTextVerdict JudgeFolderText(std::string_view trimmed) {
  if (trimmed.empty()) return FolderTextVerdict::kEmpty;
  // Past this test the text holds at least two bytes, so the next-to-last index read below exists.
  if (trimmed.size() < 2 || trimmed[1] != ':') return FolderTextVerdict::kNotFullPath;
  // "C:" and "C:\" are drive roots; so is any three-byte text with the colon second.
  if (trimmed.back() == ':' || trimmed[trimmed.size() - 2] == ':') return FolderTextVerdict::kDriveRoot;
  return FolderTextVerdict::kAcceptable;
}

std::string_view FolderRefusalMessage(FolderTextVerdict verdict) {
  switch (verdict) {
    case FolderTextVerdict::kEmpty: return kFolderEmptyMessage;
    case FolderTextVerdict::kNotFullPath: return kFolderNotFullPathMessage;
    case FolderTextVerdict::kDriveRoot: return kFolderIsDriveRootMessage;
    case FolderTextVerdict::kAcceptable: break;
  }
  return {};
}

GivenFolderVerdict JudgeGivenFolder(std::string_view trimmed, const ReservedFolders& reserved) {
  // This form is stricter than JudgeFolderText's: "C:a\b" passed the text rules but fails here.
  if (trimmed.size() < 3 || !IsLatinLetter(trimmed[0]) || trimmed[1] != ':' || !IsPathSeparator(trimmed[2])) {
    return GivenFolderVerdict::kNotFullPath;
  }
  size_t start = 3;
  for (size_t i = 3; i <= trimmed.size(); ++i) {
    if (i < trimmed.size() && !IsPathSeparator(trimmed[i])) continue;
    const std::string_view part = trimmed.substr(start, i - start);
    if (!part.empty() && (IsDotsAndBlanks(part) || !IsPlainName(part))) return GivenFolderVerdict::kOddPart;
    start = i + 1;
  }
  const std::vector<std::string> parts = ComparableParts(trimmed);
  // The Windows folder refuses itself and anything below it, while shared and profiles refuse only
  // themselves. InOneOf adds each folder directly in profiles, so "C:\Users\x" is refused but
  // "C:\Users\x\App" passes.
  if (AnyNames(parts, reserved.windows, true) || AnyNames(parts, reserved.shared, false) ||
      AnyNames(parts, reserved.profiles, false) || InOneOf(parts, reserved.profiles)) {
    return GivenFolderVerdict::kReserved;
  }
  return GivenFolderVerdict::kAcceptable;
}

std::string ProposedFolder(std::string_view chosen, std::string_view folderName) {
  std::string folder(chosen);
  // "C:\" (3 bytes) gives "C:\App"; "D:\Tools" gives "D:\Tools\App".
  if (chosen.size() >= 4) folder += '\\';
  return folder += folderName;
}

}  // namespace setup
