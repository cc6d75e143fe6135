// The application library's entry. The program's view opens libtavrin_app.so,
// looks up tavrin_app_entry and calls it once, on the UI thread, with itself
// as the host (entry arguments, messenger, asset folder, root, failure).
#include "platform/view/app_binding.h"
#include "platform/view/app_host.h"
#include "platform/state/container.h"
#include "src/app_entry.h"
#include "src/features/account/presentation/accounts_notifier.h"
#include "src/features/call/presentation/sip_controller.h"
#include "src/features/history/data/call_history_notifier.h"
#include "src/features/lines/presentation/line_modes_service.h"
#include "velkira/src/core/velkira.h"

namespace tavrin {

// The entry: takes no arguments (the program's are at hand through the
// binding and are not used) and completes once the root view runs.
platform::Task<void> main() {
  AppEntrySteps steps;
  steps.startFramework = []() -> platform::Task<void> {
    co_await Velkira::initWithJson();
    // Until the navigation shell exists, its services start here and the stored
    // lines register right after start-up. Each service hears the call updates
    // at its own stage of CallUpdateDispatcher, so the order of these reads does
    // not decide the order they hear them in. The container lives until the
    // process ends.
    static auto* container = new platform::state::Container();
    container->read(callHistoryProvider);
    container->read(lineModesServiceProvider);
    container->read(sipControllerProvider);
    platform::detach(container->notifier(accountsProvider).bootstrap());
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
