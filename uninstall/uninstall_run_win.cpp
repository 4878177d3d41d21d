/*
 * Joins the record reader, the planner and the removal into one uninstallation.
 * FindInstalledProduct reads the record in the uninstaller's folder and keeps the uninstaller's
 * path on the product. RemoveProduct ends the product's programs, plans, and carries the plan out.
 * UninstallProduct then passes what stayed to the self-removal.
 */
#include "uninstall/uninstall_run_win.h"

#include "installed/product_key_win.h"
#include "installed/product_programs_win.h"
#include "installed/uninstall_plan.h"
#include "package/product_keys.h"
#include "uninstall/self_removal_win.h"

namespace setup {

ProductLookup FindInstalledProduct(const std::wstring& ownFile) {
  // The folder is everything before the last backslash. A path with no backslash gives npos, and
  // substr then keeps the whole path.
  FoundProduct found = ReadInstalledProduct(ownFile.substr(0, ownFile.find_last_of(L'\\')));
  switch (found.state) {
    case InstalledRecord::kMissing: return {nullptr, kMissingRecordMessage};
    case InstalledRecord::kDamaged: return {nullptr, kDamagedRecordMessage};
    case InstalledRecord::kSound: break;
  }
  // ownFile is set only on a sound record. CarryOut and the self-removal both use it.
  found.product->ownFile = ownFile;
  return {std::move(found.product), nullptr};
}

bool RecordIsBound(const InstalledProduct& product) {
  return RecordIsBoundTo(product, ProductKeyPath(product.record.config));
}

RemovalResult RemoveProduct(const InstalledProduct& product, RemovalView& view) {
  EndProductPrograms(product.installFolder);
  const UninstallPlan plan = PlanUninstall(product.record, ShellFoldersWith(product.installFolder),
                                           ReadCreatedItems(ProductKeyPath(product.record.config)));
  return CarryOut(plan, product.ownFile, view);
}

RemovalResult UninstallProduct(const InstalledProduct& product, RemovalView& view) {
  RemovalResult result = RemoveProduct(product, view);
  StartSelfRemoval(product.ownFile, result.folderGoesAtRestart, result.stays, result.foldersAbove);
  return result;
}

}  // namespace setup
