/*
 * Reads and checks the product key under HKEY_LOCAL_MACHINE, and tests whether registry keys and
 * folders exist. Each reader opens its own win::Registry and returns its default when the key
 * cannot be opened. It turns any std::exception into that same default, so callers never see a
 * throw. ReadPreviousInstallation alone opens with create set and asks for KEY_SET_VALUE; the
 * others only query.
 */
#include "installed/product_key_win.h"

#include <optional>

#include "base/strings.h"
#include "package/product_keys.h"
#include "win/files.h"
#include "win/registry.h"
#include "win/text.h"

namespace setup {
namespace {

bool KeyIsThere(const KeyName& key) {
  win::Registry registry(RootKey(key.root), KEY_QUERY_VALUE);
  // Any result other than ERROR_FILE_NOT_FOUND, access denied included, counts as present, so a
  // key that cannot be opened is kept rather than treated as missing.
  return registry.OpenKey(key.path, false) != ERROR_FILE_NOT_FOUND;
}

}  // namespace

HKEY RootKey(RegistryRoot root) { return root == RegistryRoot::kCurrentUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE; }

PreviousInstallation ReadPreviousInstallation(const std::string& productKeyPath) {
  PreviousInstallation previous;
  try {
    win::Registry registry(HKEY_LOCAL_MACHINE, GENERIC_READ | KEY_SET_VALUE);
    if (registry.OpenKey(productKeyPath, true) != ERROR_SUCCESS) return previous;
    previous.installed = registry.ReadBool(product_value::kInstalled);
    previous.version = registry.ReadString(product_value::kVersion);
    previous.folder = registry.ReadString(product_value::kFolder);
  } catch (const std::exception&) {
    // A failed lookup only means no earlier installation is known.
  }
  return previous;
}

bool RecordDigestIsBound(const std::string& productKeyPath, const std::string& digest) {
  try {
    win::Registry registry(HKEY_LOCAL_MACHINE, KEY_QUERY_VALUE);
    if (registry.OpenKey(productKeyPath, false) != ERROR_SUCCESS) return false;
    const std::string stored = registry.ReadString(product_value::kRecordDigest);
    // An empty stored digest never binds. The comparison ignores ASCII case, so a stored "AB12"
    // matches "ab12".
    return !stored.empty() && AsciiLower(stored) == AsciiLower(digest);
  } catch (const std::exception&) {
    return false;  // a value of another type binds nothing
  }
}

CreatedItems ReadCreatedItems(const std::string& productKeyPath) {
  CreatedItems items;
  try {
    win::Registry registry(HKEY_LOCAL_MACHINE, KEY_QUERY_VALUE);
    if (registry.OpenKey(productKeyPath, false) != ERROR_SUCCESS) return items;
    for (const std::string& text : registry.ReadStrings(product_value::kCreatedKeys)) {
      // Entries that ParseCreatedKey gives no key for are dropped one by one; the rest keep their
      // order.
      if (const std::optional<KeyName> key = ParseCreatedKey(text)) items.keys.push_back(*key);
    }
    items.folders = registry.ReadStrings(product_value::kCreatedFolders);
  } catch (const std::exception&) {
    // Returning {} rather than items also discards keys already parsed when only the folder list
    // fails.
    return {};  // lists of another type: nothing is known to be the product's
  }
  return items;
}

std::vector<KeyName> MissingKeys(const Installation& in) {
  std::vector<KeyName> missing;
  for (const KeyName& key : KeysWritten(in)) {
    if (!KeyIsThere(key)) missing.push_back(key);
  }
  return missing;
}

CreatedItems StillThere(const CreatedItems& items) {
  CreatedItems there;
  for (const KeyName& key : items.keys) {
    if (KeyIsThere(key)) there.keys.push_back(key);
  }
  for (const std::string& folder : items.folders) {
    if (win::IsFolder(win::WideFromGbk(folder))) there.folders.push_back(folder);
  }
  return there;
}

}  // namespace setup
