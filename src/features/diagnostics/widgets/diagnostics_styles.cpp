#include "src/features/diagnostics/widgets/diagnostics_styles.h"

#include "velkira/src/ui/theme/velkira_stylesheet.h"

#include <gdkmm/screen.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/stylecontext.h>

namespace tavrin {

void useDiagnosticsStyles() {
  static bool installed = false;
  installStylesheetOnce(
      installed,
      ".tavrin-diag-mono { font-family: \"DejaVu Sans Mono\"; }\n"
      ".tavrin-diag-muted { color: @velkira_on_surface_variant; }\n"
      ".tavrin-diag-alert { color: @velkira_error; }\n"
      ".tavrin-diag-ok-icon { color: @velkira_primary; }\n"
      ".tavrin-diag-badge { border: 1px solid currentColor; border-radius: 999px;"
      " padding: 1px 10px; }\n"
      ".tavrin-diag-log, .tavrin-diag-log text { background-color: @velkira_surface_container_low;"
      " color: @velkira_on_surface; }\n"
      ".tavrin-diag-log-frame { border: 1px solid @velkira_outline_variant; border-radius: 12px;"
      " background-color: @velkira_surface_container_low; padding: 6px 2px; }\n",
      GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

}  // namespace tavrin
