#include "src/app_entry.h"

#include <gtkmm/widget.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include "platform/core/debug.h"
#include "platform/view/app_binding.h"
#include "platform/view/asset_bundle.h"
#include "platform/view/license_registry.h"
#include "src/app_paths.h"
#include "src/features/account/data/file_secret_store.h"
#include "src/features/diagnostics/data/diagnostic_hooks.h"
#include "src/features/diagnostics/data/diagnostic_log.h"
#include "velkira/src/ui/theme/velkira_fonts.h"

namespace tavrin {

void startDiagnosticLog() {
  clearSessionLogs();
  logDiagnostic("App", "Inicio (linux)");
  routeOutputToDiagnosticLog();
  routeToolkitErrorsToDiagnosticLog();
  routeTerminateToDiagnosticLog();
}

void registerBundledFonts() {
  const std::string dir = platform::rootBundle().rootPath() + "/assets/fonts";
  if (VelkiraFonts::registerAppFonts(dir) == 0) return;
  // The window's font map was made before these files were added: have it
  // list the fonts again, or every text would fall back to a system font and
  // every icon to an empty box.
  PangoFontMap* map = pango_cairo_font_map_get_default();
  if (map && PANGO_IS_FC_FONT_MAP(map)) pango_fc_font_map_config_changed(PANGO_FC_FONT_MAP(map));
}

void registerFontLicenses() {
  platform::LicenseRegistry::addLicense([] {
    std::vector<platform::LicenseEntry> entries;
    for (const auto& [package, asset] : fontLicenseAssets()) {
      entries.push_back({{package}, platform::rootBundle().loadString(asset)});
    }
    return entries;
  });
}

platform::Task<void> runAppEntry(AppEntrySteps steps) {
  std::string failure;
  try {
    auto& binding = platform::AppBinding::ensureInitialized();
    if (steps.claimData && !steps.claimData()) {
      binding.requestAppExit();
      co_return;
    }
    startDiagnosticLog();
    // Fonts: the typography uses only the font files among the assets; this
    // program has no code that downloads one, so there is nothing to turn off.
    registerBundledFonts();
    registerFontLicenses();
    useAppDataDirForDatabases();
    // An older version left the plain password file readable by others.
    restrictFileToOwner(appDataDir() + "/" + FileSecretStore::kFileName);
    if (steps.startFramework) co_await steps.startFramework();
    Gtk::Widget* root = steps.buildRoot ? steps.buildRoot() : nullptr;
    // Nobody to hand it to: a managed widget outside any container is ours to free.
    if (!binding.runApp(root)) delete root;
    co_return;
  } catch (...) {
    failure = platform::describeException(std::current_exception());
  }
  platform::reportUnhandledError(failure);
  if (auto* binding = platform::AppBinding::instance()) binding->reportStartupFailure(failure);
}

}  // namespace tavrin
