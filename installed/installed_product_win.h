#pragma once
// The product as an installation left it: the record in its install folder
// ("G_ls.cx"), read once and trusted only when bound to the product key
// (installed/product_key_win.h), and the shell folders its shortcuts lie
// in. The one reader of an installed record: the uninstaller reads its own
// folder's, the engine the earlier installation's before an upgrade.
#include <memory>
#include <string>

#include "installed/uninstall_plan.h"
#include "package/product_record.h"

namespace setup {

// The product as the record in the install folder describes it.
struct InstalledProduct {
  ProductRecord record;
  std::string installFolder;  // GBK, without a trailing backslash
  std::string recordDigest;   // the SHA-256 of the record file's bytes as read (HexText)
  // The program that removes it, the running uninstaller: its own file is
  // left for the self-removal. Empty when the installer reads an earlier
  // installation.
  std::wstring ownFile;
};

// How the record in an install folder reads.
enum class InstalledRecord {
  kMissing,  // no "G_ls.cx" in the folder
  kDamaged,  // not a record the uninstaller would accept, or it cannot be read
  kSound,    // read: the product is there
};

struct FoundProduct {
  InstalledRecord state = InstalledRecord::kMissing;
  std::unique_ptr<InstalledProduct> product;  // kSound only (large: on the heap)
};

// Reads `folder` + "\G_ls.cx" once into memory, and reads the record from
// those bytes (ReadInstalledRecord) and takes their digest: no second read
// that another program could change between the two. A folder whose name
// GBK cannot hold cannot be one the wizard installed into: its record
// counts as damaged.
FoundProduct ReadInstalledProduct(const std::wstring& folder);

// Whether the product's record is the one the installation wrote: the
// product key at `productKeyPath` (HKLM, the registry view the programs
// write) holds its digest (RecordDigestIsBound). A standard user can
// rewrite a file in an unprotected folder, never that value: a record whose
// digest is missing or differs is acted on by neither program.
bool RecordIsBoundTo(const InstalledProduct& product, const std::string& productKeyPath);

// The shell folders an installation's shortcuts lie in, for a plan:
// unknown (empty) when the system cannot say.
InstalledFolders ShellFoldersWith(const std::string& installFolder);

}  // namespace setup
