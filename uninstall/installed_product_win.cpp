/*
 * Reads the product's HKLM key for reading only, through win::Registry, and turns every failure
 * into an empty answer. A key that cannot be opened gives false or nothing, and an exception from
 * reading a value of another type does the same.
 */
#include "uninstall/installed_product_win.h"

#include <windows.h>

#include <optional>

#include "base/strings.h"
#include "package/product_keys.h"
#include "shell/shortcuts_win.h"
#include "win/registry.h"

namespace setup {
namespace {

std::string ShellFolderOrNothing(std::string (*read)()) {
  try {
    return read();
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace

bool RecordDigestIsBound(const std::string& productKeyPath, const std::string& digest) {
  try {
    win::Registry registry(HKEY_LOCAL_MACHINE, KEY_QUERY_VALUE);
    if (registry.OpenKey(productKeyPath, false) != ERROR_SUCCESS) return false;
    const std::string stored = registry.ReadString(product_value::kRecordDigest);
    // The comparison ignores ASCII case, so hex digits match in either case. An empty stored value
    // never binds, not even an empty digest.
    return !stored.empty() && AsciiLower(stored) == AsciiLower(digest);
  } catch (const std::exception&) {
    return false;  // a value of another type binds nothing
  }
}

InstalledFolders ShellFoldersWith(const std::string& installFolder) {
  return {installFolder, ShellFolderOrNothing(GetDesktopFolder), ShellFolderOrNothing(GetProgramsFolder)};
}

CreatedItems ReadCreatedItems(const std::string& productKeyPath) {
  CreatedItems items;
  try {
    win::Registry registry(HKEY_LOCAL_MACHINE, KEY_QUERY_VALUE);
    if (registry.OpenKey(productKeyPath, false) != ERROR_SUCCESS) return items;
    for (const std::string& text : registry.ReadStrings(product_value::kCreatedKeys)) {
      if (const std::optional<KeyName> key = ParseCreatedKey(text)) items.keys.push_back(*key);
    }
    items.folders = registry.ReadStrings(product_value::kCreatedFolders);
  } catch (const std::exception&) {
    // Any keys already collected are dropped too.
    return {};  // lists of another type: nothing is known to be the product's
  }
  return items;
}

}  // namespace setup
