/*
 * Renders a theme to CSS and loads it into one provider kept for the life of the process. Later
 * calls reload that same provider, so it joins the screen only once. The state is static and
 * unlocked, so calls belong on the GTK thread.
 */
#include "velkira/src/ui/theme/velkira_theme_provider.h"

#include <gdkmm/screen.h>
#include <gtkmm/stylecontext.h>

#include "platform/core/debug.h"
#include "velkira/src/ui/theme/velkira_theme_css.h"

namespace {

struct State {
  Glib::RefPtr<Gtk::CssProvider> provider;
  bool added = false;
  std::string css;
};

State& state() {
  static State s;
  return s;
}

}  // namespace

Glib::RefPtr<Gtk::CssProvider> VelkiraThemeProvider::provider() {
  State& s = state();
  if (!s.provider) s.provider = Gtk::CssProvider::create();
  return s.provider;
}

const std::string& VelkiraThemeProvider::css() {
  return state().css;
}

bool VelkiraThemeProvider::apply(const VelkiraMaterialTheme& theme, double fontScale) {
  State& s = state();
  auto cssProvider = provider();
  std::string text = VelkiraThemeCss::render(theme, fontScale);
  std::string firstError;
  auto connection = cssProvider->signal_parsing_error().connect(
      [&firstError](const Glib::RefPtr<const Gtk::CssSection>& section, const Glib::Error& error) {
        if (!firstError.empty()) return;
        firstError = error.what();
        if (section) firstError += " (line " + std::to_string(section->get_start_line() + 1) + ")";
      });
  bool loaded = true;
  try {
    cssProvider->load_from_data(text);
  } catch (const Glib::Error& e) {
    loaded = false;
    if (firstError.empty()) firstError = e.what();
  }
  // The handler holds a reference to the local firstError while the provider outlives this call,
  // so it must be disconnected before returning.
  connection.disconnect();
  if (!loaded || !firstError.empty()) {
    platform::debugPrint("VelkiraThemeProvider apply error: " + firstError);
    return false;
  }
  s.css = std::move(text);
  if (!s.added) {
    auto screen = Gdk::Screen::get_default();
    if (!screen) {
      platform::debugPrint("VelkiraThemeProvider apply error: no default screen");
      return false;
    }
    Gtk::StyleContext::add_provider_for_screen(screen, cssProvider,
                                               GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    // Set only after the provider is added, so a call that found no screen lets the next one try
    // again.
    s.added = true;
  }
  return true;
}
