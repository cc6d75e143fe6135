#include "velkira/src/ui/workspace/velkira_workspace_pane_slot.h"

VelkiraWorkspacePaneSlot::VelkiraWorkspacePaneSlot() {
  get_style_context()->add_class("velkira-pane-slot");
  set_visible_window(false);
  // Seen before the content handles it, and never taken from it.
  press_ = Gtk::GestureMultiPress::create(*this);
  press_->set_propagation_phase(Gtk::PHASE_CAPTURE);
  press_->set_button(0);
  press_->signal_pressed().connect([this](int, double, double) {
    if (onActivate) onActivate(scope_.paneType);
  });
}

void VelkiraWorkspacePaneSlot::setScope(const VelkiraWorkspacePaneScope& scope) {
  scope_ = scope;
  auto ctx = get_style_context();
  if (scope.isActive) {
    ctx->add_class("active");
  } else {
    ctx->remove_class("active");
  }
}

void VelkiraWorkspacePaneSlot::on_set_focus_child(Gtk::Widget* child) {
  Gtk::EventBox::on_set_focus_child(child);
  if (child && onActivate) onActivate(scope_.paneType);
}
