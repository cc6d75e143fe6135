#pragma once
// One health check on the status screen: the level's icon, the title and the
// level's badge on one row, the detail under them, the advice, and the fix's
// button when the check offers one.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <functional>

#include "src/features/diagnostics/presentation/health_screen.h"
#include "velkira/src/ui/widgets/velkira_card.h"
#include "velkira/src/ui/widgets/velkira_icon_view.h"

namespace tavrin {

class HealthCard : public VelkiraCard {
 public:
  HealthCard(const HealthCardView& view, std::function<void(HealthAction)> onAction);

  const HealthCardView& view() const { return view_; }
  // The fix's button, or null.
  Gtk::Button* actionButton() { return view_.action ? &action_ : nullptr; }

 private:
  HealthCardView view_;
  Gtk::Box column_;
  Gtk::Box head_;
  VelkiraIconView icon_;
  Gtk::Label title_;
  Gtk::Label badge_;
  Gtk::Label detail_;
  Gtk::Label fix_;
  Gtk::Button action_;
};

}  // namespace tavrin
