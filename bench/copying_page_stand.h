#pragma once
// The wizard's window on its copying page, as the engine's benchmarks
// drive it: the page the engine reports to, with file notices answered OK
// and counted.
#include <windows.h>

#include <memory>
#include <string>

#include "package/setup_config.h"
#include "ui/application.h"
#include "wizard/copying_page.h"
#include "wizard/main_form.h"

namespace bench {

struct CopyingPageStand {
  CopyingPageStand() {
    app.Initialize();
    app.SetMessageBoxHook([this](const std::wstring&, const std::wstring&, UINT) { return ++fileErrors, IDOK; });
    form = std::make_unique<TMainForm>(app);  // once the application is initialised
    form->SetupConfig.SetText(setup::field::kProductName, "TAVRO-X");
    app.ShowMainForm(*form);
    form->PageCtl.SetActivePage(4);  // the copying page, as the wizard shows it
    app.ProcessMessages();
    page = std::make_unique<CopyingPage>(*form);
    page->ShowStep(setup::InstallStep::kCopyingFiles);
  }
  CopyingPageStand(const CopyingPageStand&) = delete;
  CopyingPageStand& operator=(const CopyingPageStand&) = delete;

  ui::Application app;
  int fileErrors = 0;  // notices of a file that could not be written, answered OK
  std::unique_ptr<TMainForm> form;
  std::unique_ptr<CopyingPage> page;
};

}  // namespace bench
