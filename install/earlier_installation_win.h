#pragma once
// The installation an upgrade installs over: the record it left in its
// folder ("G_ls.cx"), trusted only when bound to the product key, and the
// cleanup that removes, before the new files are written, what it made and
// the new version will not make again (uninstall/uninstall_plan.h).
#include <memory>
#include <string>
#include <vector>

#include "package/installation.h"
#include "package/product_record.h"
#include "uninstall/installed_product_win.h"
#include "uninstall/uninstall_plan.h"

namespace setup {

class InstallView;

// How the earlier installation's record reads.
enum class EarlierRecord {
  kNone,     // no earlier installation: nothing to read
  kMissing,  // no "G_ls.cx" in its folder
  kDamaged,  // not a record the uninstaller would accept, or it cannot be read
  kUnbound,  // its SHA-256 is not the one under the product key (HKLM)
  kBound,    // the record the earlier installation wrote
};

struct EarlierInstallation {
  EarlierRecord state = EarlierRecord::kNone;
  std::string folder;                     // the product key's "Folder" (GBK)
  std::unique_ptr<ProductRecord> record;  // kBound only (large: on the heap)
};

// Reads `folder` + "\G_ls.cx" once into memory, judges the bytes as the
// uninstaller does (ReadInstalledRecord) and checks their digest against
// the product key at `productKeyPath` (RecordDigestIsBound). An empty
// folder: kNone.
EarlierInstallation FindEarlierInstallation(const std::string& folder, const std::string& productKeyPath);

// Why a found earlier installation is not cleaned up, as a log says it;
// empty for kNone and kBound.
std::string EarlierRecordProblem(EarlierRecord state);

// The keys of KeysWritten(in) that are not there now, outermost first:
// what writing the installation's registry entries will create.
std::vector<KeyName> MissingKeys(const Installation& in);

// Writes `items` into the product key at `productKeyPath` (HKLM), those
// that are there now alone (what went meanwhile is no longer the
// product's to remove), each list told to the view as a value written; an
// empty list is no value. Throws setup::Error when it cannot.
void WriteCreatedItems(const std::string& productKeyPath, const CreatedItems& items, InstallView& view);

// The cleanup before an upgrade: the product's running programs (in the
// earlier folder, and the two the wizard ends) are ended and waited for,
// as the uninstaller ends them; then the steps of PlanUpgradeCleanup
// (earlier record and folder, what the installations `created`, `next` into
// `nextFolder`) are carried out as
// the uninstaller carries out its own (CarryOut), each item removed told
// to the view (EarlierRemoved), each that stays too (EarlierStays). Never
// throws but for an allocation: every step guards itself.
void RemoveEarlierVersion(const ProductRecord& earlier, const std::string& earlierFolder, const CreatedItems& created,
                          const ProductRecord& next, const std::string& nextFolder, InstallView& view);

}  // namespace setup
