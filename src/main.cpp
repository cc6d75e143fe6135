// The application library's entry. The program's view opens libtavrin_app.so,
// looks up tavrin_app_entry and calls it once, on the UI thread, with itself
// as the host (entry arguments, messenger, asset folder, root, failure).
#include "platform/state/container.h"
#include "platform/tray/gtk_tray_window.h"
#include "platform/view/app_binding.h"
#include "platform/view/app_host.h"
#include "src/app_entry.h"
#include "src/features/shell/widgets/main_navigation_shell.h"
#include "src/features/shell/widgets/tavrin_connect_app.h"
#include "velkira/src/core/velkira.h"

namespace tavrin {

// The entry: takes no arguments (the program's are at hand through the
// binding and are not used) and completes once the root view runs.
platform::Task<void> main() {
  // The one state container; it lives until the process ends.
  static platform::state::Container* container = nullptr;
  // The tray's hold on the program's window (the application's main window).
  platform::TrayWindow::install(std::make_shared<platform::GtkTrayWindow>());
  AppEntrySteps steps;
  steps.startFramework = []() -> platform::Task<void> {
    co_await Velkira::initWithJson();
    container = new platform::state::Container();
  };
  // The root view: the splash, then the navigation shell, which wakes the
  // services and starts the stored lines.
  steps.buildRoot = []() -> Gtk::Widget* {
    return Gtk::make_managed<TavrinConnectApp>(
        [] { return Gtk::make_managed<MainNavigationShell>(*container); });
  };
  return runAppEntry(std::move(steps));
}

}  // namespace tavrin

extern "C" __attribute__((visibility("default"))) void tavrin_app_entry(platform::AppHost* host) {
  platform::AppBinding::attach(host);
  platform::detach(tavrin::main());
}
