#pragma once
// LineActionsScreen: which line actions the line rows show as buttons and
// which stay in their menu. One switch per action; the switches follow
// visibleLineActionsProvider, so a change made elsewhere shows at once, and
// a toggle stores the action's place, which the rows follow.
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/switch.h>

#include <map>
#include <memory>

#include "platform/state/container.h"
#include "src/features/lines/presentation/line_actions_screen_model.h"
#include "velkira/src/ui/navigation/velkira_stackable.h"
#include "velkira/src/ui/widgets/velkira_element_scope.h"

namespace tavrin {

class LineActionsScreen : public Gtk::ScrolledWindow, public VelkiraStackable {
 public:
  explicit LineActionsScreen(platform::state::Container& container);
  ~LineActionsScreen() override;

  std::string stackTitle() const override { return LineActionsScreenModel::kTitle; }
  Gtk::Widget* stackContent() override { return this; }

 private:
  struct Row {
    Gtk::Label subtitle;
    Gtk::Switch toggle;
    bool updating = false;
  };
  void present(const LineActionSet& inRow);

  Gtk::Box column_{Gtk::ORIENTATION_VERTICAL, 0};
  Gtk::Label intro_;
  std::map<LineAction, std::unique_ptr<Row>> rows_;
  VelkiraElementScope scope_;  // last
};

}  // namespace tavrin
