#include "velkira/src/ui/workspace/velkira_workspace_empty_pane.h"

#include "velkira/src/i18n/velkira_i18n.h"

VelkiraWorkspaceEmptyPane::VelkiraWorkspaceEmptyPane()
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 16),
      icon_(VelkiraIcon{0xE871, VelkiraIconStyle::outlined}, 28) {
  get_style_context()->add_class("velkira-workspace-empty");
  set_valign(Gtk::ALIGN_FILL);
  set_halign(Gtk::ALIGN_FILL);
  circle_.get_style_context()->add_class("velkira-workspace-empty-circle");
  circle_.set_size_request(64, 64);
  circle_.set_halign(Gtk::ALIGN_CENTER);
  circle_.set_center_widget(icon_);
  icon_.set_hexpand(true);
  label_.set_text(
      VelkiraI18n::translate("workspace.empty_placeholder", "Espacio de trabajo disponible"));
  label_.set_justify(Gtk::JUSTIFY_CENTER);
  label_.set_line_wrap(true);
  label_.get_style_context()->add_class("velkira-workspace-empty-text");
  auto* inner = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16);
  inner->set_valign(Gtk::ALIGN_CENTER);
  inner->set_vexpand(true);
  inner->set_margin_start(24);
  inner->set_margin_end(24);
  inner->pack_start(circle_, false, false);
  inner->pack_start(label_, false, false);
  pack_start(*inner, true, true);
  show_all();
}
