#pragma once
// The one-line bar of narrow windows while calls exist: what rings, what is
// outgoing and what is in progress, and "Ver", which opens the calls overlay.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include "platform/state/container.h"
#include "velkira/src/ui/widgets/velkira_element_scope.h"
#include "velkira/src/ui/widgets/velkira_icon_view.h"

namespace tavrin {

class CallsBar : public Gtk::Button {
 public:
  explicit CallsBar(platform::state::Container& container);

  // Opens the calls panel (its overlay); true.
  static bool openPanel(platform::state::Container& container);
  const Gtk::Label& text() const { return text_; }

 private:
  Gtk::Box row_{Gtk::ORIENTATION_HORIZONTAL, 10};
  VelkiraIconView icon_;
  Gtk::Label text_;
  Gtk::Label see_;
  VelkiraIconView expand_;
  VelkiraElementScope scope_;  // last
};

}  // namespace tavrin
