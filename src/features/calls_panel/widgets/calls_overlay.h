#pragma once
// The calls panel as a sheet over the workspace on narrow windows: it slides
// in from the right while the panel is open (callsPanelOpenProvider) and lets
// every click through while closed; "Minimizar" closes it.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/revealer.h>

#include <memory>

#include "platform/state/container.h"
#include "src/features/calls_panel/widgets/calls_panel.h"
#include "velkira/src/ui/widgets/velkira_element_scope.h"
#include "velkira/src/ui/widgets/velkira_icon_view.h"

namespace tavrin {

class CallsOverlay : public Gtk::Revealer {
 public:
  explicit CallsOverlay(platform::state::Container& container);

 private:
  Gtk::Box sheet_{Gtk::ORIENTATION_VERTICAL};
  Gtk::Box header_{Gtk::ORIENTATION_HORIZONTAL, 8};
  VelkiraIconView icon_;
  Gtk::Label title_;
  Gtk::Button minimize_{"Minimizar"};
  std::unique_ptr<CallsPanel> panel_;
  VelkiraElementScope scope_;  // last
};

}  // namespace tavrin
