#pragma once
// The installation an upgrade installs over: the record it left in its
// folder ("G_ls.cx"), trusted only when bound to the product key
// (installed/installed_product_win.h), and the cleanup that removes,
// before the new files are written, what it made and the new version will
// not make again (installed/uninstall_plan.h).
#include <memory>
#include <string>

#include "package/installation.h"
#include "package/product_record.h"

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

// The record in `folder` as the uninstaller reads it (ReadInstalledProduct)
// and bound, or not, to the product key at `productKeyPath`
// (RecordIsBoundTo). An empty folder: kNone.
EarlierInstallation FindEarlierInstallation(const std::string& folder, const std::string& productKeyPath);

// Why a found earlier installation is not cleaned up, as a log says it;
// empty for kNone and kBound.
std::string EarlierRecordProblem(EarlierRecord state);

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
