#include "uninstall/uninstall_main_win.h"

#include <algorithm>
#include <memory>

#include "decor/skin_win.h"
#include "package/instance_lock_win.h"
#include "ui/application.h"
#include "uninstall/self_removal_win.h"
#include "uninstall/uninstall_form_win.h"
#include "uninstall/uninstall_run_win.h"
#include "win/files.h"

namespace setup {
namespace {

bool IsSilentSwitch(const std::wstring& arg) {
  return CompareStringOrdinal(arg.c_str(), -1, L"/S", -1, TRUE) == CSTR_EQUAL;
}

int RunSilently(const ProductLookup& lookup) {
  if (!lookup.product) return kNoRecord;
  try {
    NoRemovalView view;
    return StatusOf(UninstallProduct(*lookup.product, view));
  } catch (const std::exception&) {
    return kSomethingStays;  // each step guards itself: only an allocation gets here
  }
}

// Another installer or uninstaller of the product runs: said, when there is
// a window to say it in, and nothing done.
int RunBusy(bool silent) {
  if (!silent) {
    ui::Application app;
    if (app.Guard([&] { app.Initialize(skin::WindowIcon()); })) {
      skin::Ask(app, Brand{}, kInstanceBusyMessage, MB_OK | MB_ICONEXCLAMATION);  // the record is not read yet
    }
  }
  return kBusy;
}

int RunWithWindow(const ProductLookup& lookup) {
  ui::Application app;
  // Nothing was removed when the window cannot even be shown.
  if (!app.Guard([&] { app.Initialize(skin::WindowIcon()); })) return kCancelled;
  if (!lookup.product) {
    skin::Ask(app, Brand{}, lookup.problem, MB_OK | MB_ICONERROR);  // no record: no brand of the vendor's
    return kNoRecord;
  }
  std::unique_ptr<TUninstallForm> form;
  if (!app.Guard([&] { form = std::make_unique<TUninstallForm>(app, *lookup.product); })) return kCancelled;
  app.Run(*form);
  return form->ExitStatus();
}

}  // namespace

int UninstallMain(HMODULE module, const std::vector<std::wstring>& args) {
  if (!args.empty() && args[0] == kRemoveAfterSwitch) return FinishSelfRemoval({args.begin() + 1, args.end()});
  const bool silent = std::any_of(args.begin(), args.end(), IsSilentSwitch);
  ProductLookup lookup;
  try {
    lookup = FindInstalledProduct(win::ModulePath(module));
  } catch (const std::exception&) {
    lookup.problem = kMissingRecordMessage;  // the program's own file is unknown
  }
  // The guard, named by the record read, before anything is removed; held
  // until the program ends. Then the record's binding, which an installer
  // holding the guard may be writing.
  InstanceLock guard;
  if (lookup.product) {
    try {
      guard = InstanceLock::Take(lookup.product->record);
    } catch (const std::exception&) {
      // No digest for the name: the guard is not there to take.
    }
    if (guard.state() == InstanceLockState::kBusy) return RunBusy(silent);
    if (!RecordIsBound(*lookup.product)) lookup = {nullptr, kDamagedRecordMessage};
  }
  return silent ? RunSilently(lookup) : RunWithWindow(lookup);
}

}  // namespace setup
