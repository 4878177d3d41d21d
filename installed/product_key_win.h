#pragma once
// The product key under HKEY_LOCAL_MACHINE (package/product_keys.h), read
// back: the one reader of its values, in the registry view the programs
// write. What is written there is the description's (package/
// installation.h: DescribeInstallation, CreatedLists); the engine writes
// it, the uninstaller removes it. Also the keys and folders its lists name,
// as they are on the machine, and the registry root a description names.
#include <windows.h>

#include <string>
#include <vector>

#include "package/installation.h"

namespace setup {

// The registry's root key for a description's root.
HKEY RootKey(RegistryRoot root);

// What the product key says of an earlier installation.
struct PreviousInstallation {
  bool installed = false;  // product_value::kInstalled ("Setup")
  std::string version;     // product_value::kVersion
  std::string folder;      // product_value::kFolder
};

// Reads the product key at `productKeyPath`, creating it (empty) when
// missing and the process may. The first failure ends the lookup silently;
// what was not read keeps its initial value.
PreviousInstallation ReadPreviousInstallation(const std::string& productKeyPath);

// Whether the product key at `productKeyPath` holds `digest` (HexText of a
// SHA-256) as its record digest (product_value::kRecordDigest). Only
// administrators can write there; a record file in a folder users may
// write is trusted through it alone.
bool RecordDigestIsBound(const std::string& productKeyPath, const std::string& digest);

// What the product's installations made (CreatedItems), as the product key
// at `productKeyPath` lists it: an entry of another form is left out;
// nothing when the key or its lists are missing or unreadable.
CreatedItems ReadCreatedItems(const std::string& productKeyPath);

// The keys of KeysWritten(in) that are not there now, outermost first:
// what writing the installation's registry entries will create.
std::vector<KeyName> MissingKeys(const Installation& in);

// The items of `items` that are there now (what went meanwhile is no
// longer the product's to remove).
CreatedItems StillThere(const CreatedItems& items);

}  // namespace setup
