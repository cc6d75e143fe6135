// The application library's entry. The program's view opens libtavrin_app.so,
// looks up tavrin_app_entry and calls it once, on the UI thread, with itself
// as the host (entry arguments, messenger, asset folder, root, failure).
#include "platform/state/container.h"
#include "platform/view/app_binding.h"
#include "platform/view/app_host.h"
#include "src/app_entry.h"
#include "src/app_services.h"
#include "src/features/shell/presentation/app_exit.h"
#include "velkira/src/core/velkira.h"

namespace tavrin {

// The entry: takes no arguments (the program's are at hand through the
// binding and are not used) and completes once the root view runs.
platform::Task<void> main() {
  AppEntrySteps steps;
  steps.startFramework = []() -> platform::Task<void> {
    co_await Velkira::initWithJson();
    // Until the navigation shell exists, its services start here (see
    // app_services.h). The container lives until the process ends.
    static auto* container = new platform::state::Container();
    handleAppExitWith(*container);
    platform::detach(startAppServices(*container));
  };
  // Root view: TavrinConnectApp goes here; until then an empty root, so the window shows.
  steps.buildRoot = []() -> Gtk::Widget* { return nullptr; };
  return runAppEntry(std::move(steps));
}

}  // namespace tavrin

extern "C" __attribute__((visibility("default"))) void tavrin_app_entry(platform::AppHost* host) {
  platform::AppBinding::attach(host);
  platform::detach(tavrin::main());
}
