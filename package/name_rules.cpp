/*
 * Applies the name and path rules to GBK bytes, reading them by characters. A lead byte and the
 * byte after it are always passed over together, so a trail byte that equals a backslash or a
 * forbidden character is never taken for one.
 */
#include "package/name_rules.h"

#include "base/strings.h"

namespace setup {
namespace {

// Whether `name`, read by characters, holds a single-byte character of `bad`
// or a control character (when `controls`).
bool HoldsAnyOf(std::string_view name, std::string_view bad, bool controls) {
  for (size_t i = 0; i < name.size(); ++i) {
    if (IsGbkLeadByte(name[i])) {
      // This steps over the trail byte. A lead byte that ends the text pushes i past the size, and
      // the loop ends.
      ++i;
      continue;
    }
    if (controls && static_cast<unsigned char>(name[i]) < 0x20) return true;
    if (bad.find(name[i]) != std::string_view::npos) return true;
  }
  return false;
}

}  // namespace

bool StaysInFolder(std::string_view relPath) {
  if (relPath.empty()) return true;
  if (relPath[0] != '\\') return false;
  size_t start = 0;
  // i runs one past the end so that the component after the last separator is checked too. For
  // example, "\a\.. " splits into "", "a" and ".. ", and the last of these fails.
  for (size_t i = 0; i <= relPath.size(); ++i) {
    if (i < relPath.size() && !IsPathSeparator(relPath[i])) continue;
    const std::string_view part = relPath.substr(start, i - start);
    if (!part.empty() && part != "." && IsDotsAndBlanks(part)) return false;
    start = i + 1;
  }
  return true;
}

bool HoldsBackslashTrailByte(std::string_view gbk) {
  for (size_t i = 0; i + 1 < gbk.size(); ++i) {
    // gbk[++i] reads the trail byte and moves onto it, so the next turn begins at the following
    // character. The bound i + 1 < size makes sure that byte exists.
    if (IsGbkLeadByte(gbk[i]) && gbk[++i] == '\\') return true;
  }
  return false;
}

bool IsKeyName(std::string_view name) { return !IsBlank(name) && !HoldsAnyOf(name, "\\", false); }

bool IsPlainName(std::string_view name) {
  return name != "." && name != ".." && !HoldsAnyOf(name, "\\/:*?\"<>|", true);
}

bool IsGroupName(std::string_view name) { return IsPlainName(name) && !IsDotsAndBlanks(name); }

}  // namespace setup
