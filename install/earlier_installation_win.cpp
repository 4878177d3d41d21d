/*
 * Finds the record an earlier installation left in its folder and decides whether it may be used,
 * then removes that earlier version before an upgrade. FindEarlierInstallation reads the record
 * through ReadInstalledProduct and keeps it only when RecordIsBoundTo the product key.
 * EarlierRecordProblem turns the other states into a log's words. RemoveEarlierVersion ends the
 * product's programs, plans the cleanup, and carries it out, passing each removal to the
 * InstallView through CleanupView.
 */
#include "install/earlier_installation_win.h"

#include <windows.h>

#include "install/install_view.h"
#include "installed/installed_product_win.h"
#include "installed/product_programs_win.h"
#include "installed/removal_win.h"
#include "installed/uninstall_plan.h"
#include "win/files.h"
#include "win/text.h"

namespace setup {
namespace {

// The removal as the engine's view hears of it.
class CleanupView final : public RemovalView {
 public:
  // Only removals reach the view; item names and progress are dropped.
  explicit CleanupView(InstallView& view) : view_(view) {}
  void ShowItem(const std::string&) override {}
  void SetProgress(int) override {}
  void Removed(const std::string& text) override { view_.EarlierRemoved(text); }

 private:
  InstallView& view_;
};

}  // namespace

EarlierInstallation FindEarlierInstallation(const std::string& folder, const std::string& productKeyPath) {
  EarlierInstallation earlier;
  // An empty folder leaves the state kNone and the folder empty.
  if (folder.empty()) return earlier;
  earlier.folder = folder;
  FoundProduct found = ReadInstalledProduct(win::WideFromGbk(folder));
  switch (found.state) {
    case InstalledRecord::kMissing: earlier.state = EarlierRecord::kMissing; return earlier;
    case InstalledRecord::kDamaged: earlier.state = EarlierRecord::kDamaged; return earlier;
    case InstalledRecord::kSound: break;
  }
  // A sound record that is not bound keeps the folder but carries no record.
  if (!RecordIsBoundTo(*found.product, productKeyPath)) {
    earlier.state = EarlierRecord::kUnbound;
    return earlier;
  }
  // The record is moved onto the heap and owned by the result.
  earlier.record = std::make_unique<ProductRecord>(std::move(found.product->record));
  earlier.state = EarlierRecord::kBound;
  return earlier;
}

std::string EarlierRecordProblem(EarlierRecord state) {
  switch (state) {
    case EarlierRecord::kMissing: return "its record G_ls.cx is missing";
    case EarlierRecord::kDamaged: return "its record G_ls.cx is damaged or cannot be read";
    case EarlierRecord::kUnbound: return "its record G_ls.cx is not the one the installation wrote (its SHA-256 differs from the product key's)";
    // kNone and kBound give empty text.
    default: return {};
  }
}

void RemoveEarlierVersion(const ProductRecord& earlier, const std::string& earlierFolder, const CreatedItems& created,
                          const ProductRecord& next, const std::string& nextFolder, InstallView& view) {
  // The programs are ended before the plan is made and carried out.
  EndProductPrograms(earlierFolder);
  const UninstallPlan plan = PlanUpgradeCleanup(earlier, ShellFoldersWith(earlierFolder), created, next, nextFolder);
  CleanupView removal(view);
  // This stays empty when the module path cannot be had.
  std::wstring self;  // the installer, in case it lies among what is removed
  try {
    self = win::ModulePath();
  } catch (const std::exception&) {
    // Unknown: nothing is kept for it.
  }
  const RemovalResult result = CarryOut(plan, self, removal);
  for (const std::string& item : result.stays) view.EarlierStays(item);
}

}  // namespace setup
