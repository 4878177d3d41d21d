#include "uninstall/uninstall_main_win.h"

#include <algorithm>
#include <memory>

#include "decor/skin_win.h"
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

int RunWithWindow(const ProductLookup& lookup) {
  ui::Application app;
  // Nothing was removed when the window cannot even be shown.
  if (!app.Guard([&] { app.Initialize(skin::WindowIcon()); })) return kCancelled;
  if (!lookup.product) {
    skin::Ask(app, lookup.problem, MB_OK | MB_ICONERROR);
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
  return silent ? RunSilently(lookup) : RunWithWindow(lookup);
}

}  // namespace setup
