// The application library's entry. The program's view opens libtavrin_app.so,
// looks up tavrin_app_entry and calls it once, on the UI thread, with itself
// as the host (entry arguments, messenger, asset folder, root, failure).
#include <gdkmm/display.h>
#include <glibmm/main.h>

#include <memory>

#include "platform/state/container.h"
#include "platform/tray/gtk_tray_window.h"
#include "platform/view/app_binding.h"
#include "platform/view/app_host.h"
#include "src/app_entry.h"
#include "src/app_instance_lock.h"
#include "src/app_paths.h"
#include "src/app_services.h"
#include "src/features/shell/presentation/app_exit.h"
#include "src/features/lines/widgets/line_auto_answer_screen.h"
#include "src/features/shell/widgets/lines_screen_opens.h"
#include "src/features/shell/widgets/main_navigation_shell.h"
#include "src/features/shell/widgets/tavrin_connect_app.h"
#include "velkira/src/core/velkira.h"

namespace tavrin {
namespace {

// The services and the stored lines start as soon as the splash is on
// screen rather than when it hands over to the shell: loading the engine's
// library, making its core and the first REGISTERs then happen while the
// splash shows its minimum time, instead of after it. After the first drawn
// frame, so that they never delay it. The shell starts them too when it is
// built (they start once), for a window that is never drawn.
void startServicesOnceDrawn(Gtk::Widget& root, platform::state::Container& container) {
  auto drawn = std::make_shared<sigc::connection>();
  *drawn = root.signal_draw().connect(
      [drawn, &container](const Cairo::RefPtr<Cairo::Context>&) {
        drawn->disconnect();
        // Before the splash's next frames (an idle of default priority waits
        // behind every redraw while it animates), and with this frame sent to
        // the display first: the engine's start holds the UI thread a while.
        Glib::signal_idle().connect_once(
            [&container] {
              if (auto display = Gdk::Display::get_default()) display->flush();
              // Lines registered under the splash un-register if the program
              // is asked to end before the shell is there (it sets the same).
              // The container lives for the run, and so does this listener.
              static_cast<void>(handleAppExitWith(container).release());
              wakeAppServices(container);
              platform::detach(startStoredLines(container));
            },
            Glib::PRIORITY_DEFAULT);
        return false;
      },
      true);
}

}  // namespace

// The entry: takes no arguments (the program's are at hand through the
// binding and are not used) and completes once the root view runs.
platform::Task<void> main() {
  // The one state container; it lives until the process ends.
  static platform::state::Container* container = nullptr;
  // The tray's hold on the program's window (the application's main window).
  platform::TrayWindow::install(std::make_shared<platform::GtkTrayWindow>());
  AppEntrySteps steps;
  steps.claimData = [] {
    // A later start on the same data brings this program's window forward.
    return AppInstanceLock::claim(appDataDir(), [] {
      if (auto window = platform::TrayWindow::installed()) window->show();
    });
  };
  steps.startFramework = []() -> platform::Task<void> {
    co_await Velkira::initWithJson();
    container = new platform::state::Container();
    // A line's answering machine, opened from the line's editor, reaches the
    // greeting screens through the same hooks as from the lines screen.
    container->overrideWith(lineAutoAnswerOpensProvider, [](platform::state::Ref& ref) {
      return lineAutoAnswerOpens(ref.container());
    });
  };
  // The root view: the splash, then the navigation shell; the services and
  // the stored lines start under the splash.
  steps.buildRoot = []() -> Gtk::Widget* {
    auto* root = Gtk::make_managed<TavrinConnectApp>(
        [] { return Gtk::make_managed<MainNavigationShell>(*container); });
    startServicesOnceDrawn(*root, *container);
    return root;
  };
  return runAppEntry(std::move(steps));
}

}  // namespace tavrin

extern "C" __attribute__((visibility("default"))) void tavrin_app_entry(platform::AppHost* host) {
  platform::AppBinding::attach(host);
  platform::detach(tavrin::main());
}
