/*
 * Parses a CSS string and attaches it to the default screen. The flag is set before parsing, so a
 * failed load is not retried.
 */
#include "velkira/src/ui/theme/velkira_stylesheet.h"

#include <gdkmm/screen.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/stylecontext.h>

void installStylesheetOnce(bool& installed, const char* css, int priority) {
  if (installed) return;
  auto screen = Gdk::Screen::get_default();
  if (!screen) return;
  installed = true;
  auto provider = Gtk::CssProvider::create();
  provider->load_from_data(css);
  Gtk::StyleContext::add_provider_for_screen(screen, provider, priority);
}
