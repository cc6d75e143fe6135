/*
 * Sizes one header action and what sits inside it: the constructor fixes the box's minimum square,
 * then fit() walks down the child's widget tree and adapts the buttons and icons it meets, before
 * the child is placed in the centre.
 */
#include "velkira/src/ui/shell/velkira_adaptive_header_action.h"

#include <gtkmm/button.h>

#include "velkira/src/ui/widgets/velkira_icon_view.h"

VelkiraAdaptiveHeaderAction::VelkiraAdaptiveHeaderAction(Gtk::Widget& child, double extent,
                                                         double iconSize)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0), extent_(extent), iconSize_(iconSize) {
  get_style_context()->add_class("velkira-adaptive-header-action");
  const int side = static_cast<int>(extent);
  set_size_request(side, side);
  set_valign(Gtk::ALIGN_CENTER);
  child.set_halign(Gtk::ALIGN_CENTER);
  child.set_valign(Gtk::ALIGN_CENTER);
  fit(child);
  set_center_widget(child);
  child.show();
}

// The checks are independent, not alternatives, because a Gtk::Button is a container too: it gets
// its own size first, and the icon inside it is then reached through get_children().
void VelkiraAdaptiveHeaderAction::fit(Gtk::Widget& widget) {
  const int side = static_cast<int>(extent_);
  if (auto* button = dynamic_cast<Gtk::Button*>(&widget)) {
    button->get_style_context()->add_class("velkira-icon-button");
    button->set_relief(Gtk::RELIEF_NONE);
    button->set_size_request(side, side);
  }
  if (auto* icon = dynamic_cast<VelkiraIconView*>(&widget)) icon->setSize(iconSize_);
  if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
    for (Gtk::Widget* child : container->get_children()) fit(*child);
  }
}
