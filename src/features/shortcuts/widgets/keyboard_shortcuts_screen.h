#pragma once
// KeyboardShortcutsScreen: the five shortcut switches in their three groups
// and the reset button. It watches the switches, so a change made elsewhere
// shows at once; a toggle calls the switch's setter.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/switch.h>

#include <map>
#include <memory>
#include <vector>

#include "platform/state/container.h"
#include "src/features/shortcuts/presentation/keyboard_shortcuts_screen_model.h"
#include "velkira/src/ui/navigation/velkira_stackable.h"
#include "velkira/src/ui/widgets/velkira_element_scope.h"

namespace tavrin {

class KeyboardShortcutsScreen : public Gtk::ScrolledWindow, public VelkiraStackable {
 public:
  explicit KeyboardShortcutsScreen(platform::state::Container& container);
  ~KeyboardShortcutsScreen() override;

  std::string stackTitle() const override { return KeyboardShortcutsScreenModel::kTitle; }
  Gtk::Widget* stackContent() override { return this; }

 private:
  struct Row {
    Gtk::Label subtitle;
    Gtk::Switch toggle;
    bool updating = false;
  };
  void build(const std::vector<ShortcutGroup>& groups);
  void present(const std::vector<ShortcutGroup>& groups);

  Gtk::Box column_{Gtk::ORIENTATION_VERTICAL, 0};
  Gtk::Label intro_;
  Gtk::Button reset_{KeyboardShortcutsScreenModel::kReset};
  std::map<ShortcutSwitch, std::unique_ptr<Row>> rows_;
  VelkiraElementScope scope_;  // last
};

}  // namespace tavrin
