#include "src/features/backup/widgets/backup_warning_box.h"

#include <gtkmm/cssprovider.h>
#include <gtkmm/stylecontext.h>

#include "velkira/src/ui/widgets/velkira_icon_view.h"
#include "velkira/src/ui/widgets/velkira_icons.h"

namespace tavrin {

void buildWarningBox(Gtk::Box& box, Gtk::Label& text, const std::string& message) {
  static const Glib::RefPtr<Gtk::CssProvider> css = [] {
    auto provider = Gtk::CssProvider::create();
    provider->load_from_data(
        "box.tavrin-backup-warning { background-color: @velkira_error_container; border-radius: "
        "12px;"
        "  padding: 12px; }"
        "box.tavrin-backup-warning label { color: @velkira_on_error_container; }");
    return provider;
  }();
  box.set_orientation(Gtk::ORIENTATION_HORIZONTAL);
  box.set_spacing(12);
  box.get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
  box.get_style_context()->add_class("tavrin-backup-warning");
  // A provider styles the widget it is added to, not its children: the icon
  // and the text take it too, so the colour reaches them.
  auto* icon = Gtk::manage(new VelkiraIconView(VelkiraIcons::warningAmberRounded, 20));
  icon->get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
  text.get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
  box.pack_start(*icon, false, false);
  text.set_text(message);
  text.set_line_wrap(true);
  text.set_xalign(0);
  text.set_max_width_chars(48);
  box.pack_start(text, true, true);
}

}  // namespace tavrin
