#pragma once
// The rules on the names and paths a record gives, one set for every
// program that judges them: mksetup refuses a description that breaks
// them, start-up a record (package/record_check.h), the engine makes
// nothing that breaks them and the uninstaller looks for nothing that does
// (package/installation.h, installed/uninstall_plan.h), so that what one
// makes, the other removes.
//
// Names and paths are GBK bytes, read by characters where a rule says so:
// the second byte of a double-byte character may be any of 0x40 to 0xFE,
// a backslash or a slash among them.
#include <string_view>

namespace setup {

// A GBK lead byte: the first of a double-byte character. Code that looks
// for a single-byte character in GBK text steps over such pairs.
constexpr bool IsGbkLeadByte(char c) {
  return static_cast<unsigned char>(c) >= 0x81 && static_cast<unsigned char>(c) <= 0xFE;
}

// "\" and "/", which Windows takes as one.
constexpr bool IsPathSeparator(char c) { return c == '\\' || c == '/'; }

// Whether a part of a path is made of dots and blanks alone (or empty):
// Windows drops trailing dots and blanks, so "...", ". ." or " " climbs as
// ".." does, and names the folder it is in.
constexpr bool IsDotsAndBlanks(std::string_view part) {
  return part.find_first_not_of(". ") == std::string_view::npos;
}

// The one path rule: whether install folder + `relPath` surely lies in the
// install folder. It must begin with a backslash (an empty one names the
// folder itself, which no file can be written as), and no component
// between separators (every separator byte counts, as the folder chain
// splits at it) may be made of dots and blanks alone, except "." and the
// empty one.
bool StaysInFolder(std::string_view relPath);

// Whether a GBK character of `gbk` has a backslash (0x5C) as its second
// byte: the programs, which split paths at every backslash byte, would
// take it for a separator.
bool HoldsBackslashTrailByte(std::string_view gbk);

// Whether `name` names one registry key below another: not blank, and no
// backslash (read by characters). VendorName, FolderName and ProductName
// must be such names, or the product's keys would be keys that are not its
// own (all of "...\Uninstall", say).
bool IsKeyName(std::string_view name);

// Whether `name` is one file name of its own: no path separator, drive
// colon, wildcard or other character a file name cannot hold, and not "."
// or "..". Read by characters. A shortcut's caption must be one: the
// engine saves no shortcut of another, the uninstaller looks for none.
bool IsPlainName(std::string_view name);

// Whether `name` may name the product's group, one folder directly in the
// Programs menu: a plain name, not made of dots and blanks alone. The
// engine makes no group of another name (its shortcuts there are not
// saved), and the uninstaller looks into none. ProductName names it.
bool IsGroupName(std::string_view name);

}  // namespace setup
