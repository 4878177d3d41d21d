#pragma once
// What an installation of the product left on the machine, read back: by
// the uninstaller, and by the engine before an upgrade.
#include <string>

#include "package/installation.h"
#include "uninstall/uninstall_plan.h"

namespace setup {

// Whether the product key at `productKeyPath` (HKLM, the registry view the
// programs write) holds `digest` (HexText of a SHA-256) as its record
// digest (product_value::kRecordDigest). Only administrators can write
// there; a record file in a folder users may write is trusted through it
// alone.
bool RecordDigestIsBound(const std::string& productKeyPath, const std::string& digest);

// The shell folders an installation's shortcuts lie in, for a plan:
// unknown (empty) when the system cannot say.
InstalledFolders ShellFoldersWith(const std::string& installFolder);

// What the product's installations made (CreatedItems), as the product key
// at `productKeyPath` (HKLM) lists it: an entry of another form is left
// out; nothing when the key or its lists are missing or unreadable.
CreatedItems ReadCreatedItems(const std::string& productKeyPath);

}  // namespace setup
