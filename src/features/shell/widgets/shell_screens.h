#pragma once
// The screens the navigation shell puts in its places: each section's root
// screen and the calls panel's three views. Each is made the first time the
// shell needs it; defaultShellScreens names the program's own, and a test may
// put others in. A calls view that is absent leaves its place empty.
#include <gtkmm/widget.h>

#include <functional>
#include <memory>

#include "platform/state/container.h"

namespace tavrin {

struct ShellScreens {
  using Screen = std::function<std::shared_ptr<Gtk::Widget>(platform::state::Container&)>;
  Screen lines;     // rooted in the lines section's stack, "Líneas"
  Screen dialer;    // the constant dialer pane's content (360 x 680, scaled to fit)
  Screen contacts;  // "Agenda"
  Screen history;   // "Llamadas"
  Screen settings;  // "Ajustes"
  // The calls panel (a 360 px column on wide windows), its overlay (narrow
  // windows) and the one-line bar under the header (narrow, panel closed).
  Screen callsPanel;
  Screen callsOverlay;
  Screen callsBar;
};

ShellScreens defaultShellScreens();

}  // namespace tavrin
