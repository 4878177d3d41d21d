// The wizard as a program: the application object, the one window, its
// start-up handler and the message loop.
#include "wizard/wizard_main.h"

#include <memory>

#include "decor/skin_win.h"
#include "ui/application.h"
#include "wizard/main_form.h"

namespace setup {

int WizardMain(HMODULE module) {
  ui::Application app;
  if (!app.Guard([&] { app.Initialize(skin::WindowIcon()); })) return 1;
  {
    // A window that cannot be built (a picture that does not load) is
    // reported, and ends the program: there is nothing to show.
    std::unique_ptr<TMainForm> form;
    if (!app.Guard([&] { form = std::make_unique<TMainForm>(app); })) return 1;
    // An error that ends start-up is reported here; the window still opens.
    app.Guard([&] { form->FormCreate(PackageOfModule(module)); });
    app.Run(*form);
  }  // the shadow, then the window, before the application
  return 0;
}

}  // namespace setup
