#pragma once
// The contract between the view and the application library it loads.
//
// The view opens lib/libtavrin_app.so and calls its one extern "C" entry,
// tavrin_app_entry, on the UI thread, once, with itself as the host. From the
// host the application takes its entry arguments and the messenger; it hands
// back its root widget (setRoot) once it has one, or reports that it could
// not start (reportStartupFailure). The view shows nothing before either.
#include <memory>
#include <string>
#include <vector>

namespace Gtk {
class Widget;
}

namespace platform {

class BinaryMessenger;

class AppHost {
 public:
  virtual ~AppHost() = default;

  // The command-line arguments after the program name, in order.
  virtual const std::vector<std::string>& entryArguments() const = 0;
  virtual std::shared_ptr<BinaryMessenger> messenger() = 0;
  // The folder holding "assets/..." (the bundle's data/app_assets).
  virtual std::string assetsPath() const = 0;

  // root: a managed widget the host takes over, or nullptr for an empty root.
  virtual void setRoot(Gtk::Widget* root) = 0;
  virtual void reportStartupFailure(const std::string& message) = 0;
  // The application's own quit: the program ends as a closed window ends it
  // (the application's exit handler first), whatever keeps the window open
  // on a close. A host that cannot end the program does nothing.
  virtual void requestAppExit() {}
};

inline constexpr const char kAppEntrySymbol[] = "tavrin_app_entry";

}  // namespace platform

extern "C" {
typedef void (*TavrinAppEntryFunction)(platform::AppHost* host);
}
