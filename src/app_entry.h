#pragma once
// The application's start-up, strictly in this order:
//   1. the view's binding; the data directory claimed (one program per data
//      directory: a second one ends here, before it wipes or opens anything);
//   2. the diagnostic log: the session log directory wiped, "Inicio (linux)",
//      debug output, toolkit errors, unhandled errors and std::terminate routed
//      into the log;
//   3. the application's own font files registered: fonts come only from its
//      assets (nothing is ever fetched over the network);
//   4. the font licences registered;
//   5. the database layer pointed at the data directory (made owner-only;
//      older files copied in), and the plain password file made the owner's alone;
//   6. the framework's start-up, awaited;
//   7. the root view handed to the view.
// If step 6 or 7 fails, the error goes to the diagnostic log under "Error" and
// the view is told that start-up failed (the program then says so and ends
// with status 1) instead of leaving a window that never appears.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/async/task.h"

namespace Gtk {
class Widget;
}

namespace tavrin {

struct AppEntrySteps {
  // The framework's start-up.
  std::function<platform::Task<void>()> startFramework;
  // The root view: a managed widget, or nullptr for an empty root.
  std::function<Gtk::Widget*()> buildRoot;
  // Before anything touches the data: false when another running program
  // holds the data directory; the entry then asks the view to end the
  // program and does nothing else.
  std::function<bool()> claimData{};
};

// The licences shown for the bundled fonts: package name and text asset, in order.
inline const std::vector<std::pair<std::string, std::string>>& fontLicenseAssets() {
  static const std::vector<std::pair<std::string, std::string>> list = {
      {"Montserrat", "assets/fonts/OFL-Montserrat.txt"},
      {"DejaVu Sans Mono", "assets/fonts/LICENSE-DejaVu.txt"},
  };
  return list;
}

// Step 2.
void startDiagnosticLog();
// Step 3: the font files among the assets (Montserrat, the symbol fonts,
// DejaVu Sans Mono) added to this process's fonts.
void registerBundledFonts();
// Step 4: a collector that yields the font licences, each text read from its
// asset through the root bundle once per run.
void registerFontLicenses();

// The whole start-up. The view's host must be attached to the binding.
platform::Task<void> runAppEntry(AppEntrySteps steps);

}  // namespace tavrin
