#include "src/features/backup/widgets/json_text_style.h"

#include <gtkmm/cssprovider.h>
#include <gtkmm/stylecontext.h>

namespace tavrin {

void applyJsonTextStyle(Gtk::TextView& view) {
  static const Glib::RefPtr<Gtk::CssProvider> css = [] {
    auto provider = Gtk::CssProvider::create();
    provider->load_from_data(
        "textview.tavrin-json, textview.tavrin-json text {"
        "  font-family: \"DejaVu Sans Mono\"; font-size: 12pt; color: @velkira_on_surface; }"
        // The box is the view's own background, rounded at its four corners;
        // the text area over it stays clear (painted too, it is square where
        // it meets the view's right edge).
        "textview.tavrin-json { padding: 12px; border-radius: 12px;"
        "  background-color: @velkira_surface_container_highest; }"
        "textview.tavrin-json text { background-color: transparent; }");
    return provider;
  }();
  view.get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
  view.get_style_context()->add_class("tavrin-json");
  // 12 points is about 16 px; a line height of 1.35 leaves about 6 px between lines.
  view.set_pixels_above_lines(3);
  view.set_pixels_below_lines(3);
  view.set_pixels_inside_wrap(6);
  view.set_left_margin(12);
  view.set_right_margin(12);
  view.set_top_margin(12);
  view.set_bottom_margin(12);
}

void applyJsonFieldFrame(Gtk::ScrolledWindow& frame) {
  static const Glib::RefPtr<Gtk::CssProvider> css = [] {
    auto provider = Gtk::CssProvider::create();
    provider->load_from_data(
        "scrolledwindow.tavrin-json-field { border: 1px solid @velkira_outline;"
        "  border-radius: 13px; }");
    return provider;
  }();
  frame.set_shadow_type(Gtk::SHADOW_NONE);
  frame.get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
  frame.get_style_context()->add_class("tavrin-json-field");
}

}  // namespace tavrin
