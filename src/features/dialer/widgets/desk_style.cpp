#include "src/features/dialer/widgets/desk_style.h"

#include <gdkmm/screen.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/stylecontext.h>

#include <cmath>
#include <string>

#include "src/features/call/presentation/call_colors.h"

namespace tavrin {
namespace {

double scale_ = 1.0;

std::string px(double v) {
  return std::to_string(static_cast<int>(std::lround(v))) + "px";
}

std::string sheet(double s) {
  std::string css;
  // The pad.
  css +=
      ".tavrin-dialpad-key { border-radius: 24px; background-image: none; box-shadow: none;"
      " background-color: @velkira_surface_container_high; border: 1px solid "
      "alpha(@velkira_outline_variant, 0.6); padding: 0; transition: background-color 200ms, "
      "border-color 200ms; }\n";
  css +=
      ".tavrin-dialpad-key.tavrin-key-flash, .tavrin-dialpad-key:active {"
      " background-color: @velkira_primary_container; border-color: @velkira_primary; }\n";
  css += ".tavrin-dialpad .tavrin-key-digit { font-size: 20px; font-weight: 600; }\n";
  css += ".tavrin-dialpad .tavrin-key-letters { font-size: 9px; letter-spacing: 1.5px; }\n";
  // The dialer: its own sizes times its scale.
  css += ".tavrin-dialer .tavrin-dialpad .tavrin-key-digit { font-size: " + px(26 * s) + "; }\n";
  css += ".tavrin-dialer .tavrin-dialpad .tavrin-key-letters { font-size: " + px(10 * s) + "; }\n";
  css += ".tavrin-dialer-number { font-size: " + px(28 * s) +
         "; font-weight: 600; letter-spacing: 1.5px; border: none; box-shadow: none;"
         " background: transparent; }\n";
  css += ".tavrin-dialer button.tavrin-chip { font-size: " + px(13 * s) + "; }\n";
  css += ".tavrin-dialer-hint { font-size: " + px(13 * s) + "; }\n";
  css +=
      "button.tavrin-chip { background-image: none; box-shadow: none; text-shadow: none;"
      " border-radius: 8px; border: 1px solid @velkira_outline_variant;"
      " background-color: @velkira_surface; padding: " +
      px(4 * s) + " " + px(10 * s) + "; }\n";
  css += "button.tavrin-chip:hover { background-color: alpha(@velkira_primary, 0.08); }\n";
  css += ".tavrin-round { border-radius: 999px; padding: 0; min-width: 0; min-height: 0; }\n";
  // The theme's focus ring, drawn 2 px inside the edge, follows the corners
  // of the keys, chips and round buttons.
  css +=
      ".tavrin-dialpad-key:focus { -gtk-outline-radius: 22px; }\n"
      "button.tavrin-chip:focus { -gtk-outline-radius: 6px; }\n"
      ".tavrin-round:focus, .tavrin-control:focus { -gtk-outline-radius: 999px; }\n";
  css +=
      ".tavrin-tonal { background-image: none; box-shadow: none; border: none;"
      " background-color: @velkira_secondary_container; }\n";
  css +=
      ".tavrin-call-filled { background-image: none; box-shadow: none; border: none;"
      " background-color: #43a047; color: #ffffff; }\n";
  css += ".tavrin-call-filled:disabled { background-color: alpha(#43a047, 0.35); }\n";
  // Call colours: answer green, hang-up red.
  const auto button = [](const char* name, const CallButtonColors& colors) {
    return std::string(".") + name +
           " { background-image: none; box-shadow: none; border: none; background-color: " +
           cssRgba(colors.background) + "; color: " + cssRgba(colors.foreground) + "; }\n";
  };
  css += button("tavrin-answer", CallColors::answerIconStyle);
  css += button("tavrin-hangup", CallColors::hangupIconStyle);
  css += ".tavrin-answer label, .tavrin-hangup label { color: inherit; }\n";
  // The panel.
  css += ".tavrin-calls-panel { background-color: @velkira_surface; }\n";
  css +=
      ".tavrin-calls-section { font-size: 11px; font-weight: 700; letter-spacing: 1px;"
      " color: @velkira_primary; }\n";
  css +=
      ".tavrin-call-card { border-radius: 16px; padding: 12px;"
      " background-color: @velkira_surface_container_high; }\n";
  css += ".tavrin-call-card.tavrin-ringing { background-color: @velkira_primary_container; }\n";
  css += ".tavrin-call-title { font-size: 16px; font-weight: 600; }\n";
  css += ".tavrin-call-title-large { font-size: 20px; font-weight: 600; }\n";
  css += ".tavrin-call-detail { font-size: 12px; opacity: 0.8; }\n";
  css += ".tavrin-control-label { font-size: 10px; }\n";
  css +=
      ".tavrin-machine-chip { border-radius: 8px; padding: 4px 10px; font-size: 12px;"
      " background-color: @velkira_tertiary_container; color: @velkira_on_tertiary_container; }\n";
  css +=
      ".tavrin-control { border-radius: 999px; min-width: 40px; min-height: 40px; padding: 0;"
      " background-image: none; box-shadow: none; border: none;"
      " background-color: @velkira_surface; }\n";
  css += ".tavrin-control:checked { background-color: @velkira_primary_container; }\n";
  css +=
      ".tavrin-calls-bar { padding: 6px 12px; background-color: "
      "@velkira_surface_container_high; transition: background-color 200ms; }\n";
  css += ".tavrin-calls-bar.tavrin-ringing { background-color: @velkira_primary_container; }\n";
  css +=
      ".tavrin-calls-overlay { background-color: @velkira_surface;"
      " box-shadow: -2px 0 8px alpha(black, 0.2); }\n";
  return css;
}

Glib::RefPtr<Gtk::CssProvider>& provider() {
  static Glib::RefPtr<Gtk::CssProvider> p;
  return p;
}

void load() {
  if (!provider()) return;
  try {
    provider()->load_from_data(sheet(scale_));
  } catch (const Glib::Error&) {
  }
}

}  // namespace

void DeskStyle::ensure() {
  if (provider()) return;
  auto screen = Gdk::Screen::get_default();
  if (!screen) return;
  provider() = Gtk::CssProvider::create();
  load();
  // Above the theme's sheet, which sits at application priority.
  Gtk::StyleContext::add_provider_for_screen(screen, provider(),
                                             GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
}

void DeskStyle::setDialerScale(double factor) {
  if (factor <= 0 || std::abs(factor - scale_) < 1e-3) return;
  scale_ = factor;
  load();
}

double DeskStyle::dialerScale() {
  return scale_;
}

}  // namespace tavrin
