#pragma once
// One uninstallation, from the record in the install folder to the
// self-removal: what the window and the silent run share.
#include <memory>
#include <string>

#include "installed/installed_product_win.h"
#include "installed/removal_win.h"
#include "uninstall/texts.h"

namespace setup {

// The program's exit status, for the user's tools as much as for ours.
enum ExitStatus : int {
  kAllRemoved = 0,
  kCancelled = 1,
  kSomethingStays = 2,  // removed, but items are listed as staying
  kNoRecord = 3,        // "G_ls.cx" is missing or damaged (or not bound to the product key): nothing removed
  kBusy = 1618,         // another installer or uninstaller of the product runs: nothing removed
};

struct ProductLookup {
  std::unique_ptr<InstalledProduct> product;  // null when the record is missing or damaged
  const char* problem = nullptr;              // then kMissingRecordMessage or kDamagedRecordMessage
};

// The product whose uninstaller's file is `ownFile`: the record in its
// folder (ReadInstalledProduct, installed/installed_product_win.h).
ProductLookup FindInstalledProduct(const std::wstring& ownFile);

// Whether the record is the one the installation wrote: bound to the
// product key its own names give (RecordIsBoundTo).
bool RecordIsBound(const InstalledProduct& product);

// The removal: ends the product's programs (EndProductPrograms,
// installed/product_programs_win.h), then removes what the record and the
// shell folders say the installation made, and the keys the product key
// lists as made by the installations, when empty (installed/
// removal_win.h); the uninstaller's own file stays.
RemovalResult RemoveProduct(const InstalledProduct& product, RemovalView& view);

// RemoveProduct, then the self-removal (self_removal_win.h).
RemovalResult UninstallProduct(const InstalledProduct& product, RemovalView& view);

inline ExitStatus StatusOf(const RemovalResult& result) {
  return result.stays.empty() ? kAllRemoved : kSomethingStays;
}

}  // namespace setup
