#pragma once
// One line of the lines screen: avatar (or the selection's checkbox), title
// with its marks, the details, and the trailing answer button, inline
// actions, menu and activity switch. update() maps a new LineRowView onto the
// same widgets; the screen keeps one row per line id.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>
#include <gtkmm/menu.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/switch.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "src/features/lines/presentation/lines_screen_model.h"
#include "velkira/src/ui/widgets/velkira_icon_view.h"

namespace tavrin {

class LineRow : public Gtk::EventBox {
 public:
  struct Handlers {
    std::function<void(const std::string& id, LineAction)> action;
    std::function<void(const std::string& id, const std::string& callId)> answer;
    std::function<void(const std::string& id, bool on)> activity;
    std::function<void(const std::string& id)> tap;
    std::function<void(const std::string& id)> toggleSelected;  // long press, checkbox
  };

  LineRow(const LineRowView& view, Handlers handlers);

  void update(const LineRowView& view);
  // The answer to the operator's flick of the activity switch. The switch
  // stays where the operator put it until the line gets there, whatever the
  // row is shown meanwhile: the line's registration may land before or
  // after the answer. A flick not taken (a line without its password stays
  // off) moves the switch back to what the view says.
  void switchAnswered(bool taken);
  const LineRowView& view() const { return view_; }

 protected:
  bool on_button_press_event(GdkEventButton* event) override;
  bool on_button_release_event(GdkEventButton* event) override;

 private:
  void rebuildActions();
  void rebuildMenu();

  LineRowView view_;
  Handlers handlers_;
  bool applying_ = false;
  // Where the operator put the switch, until the line is there too.
  std::optional<bool> switchHeld_;
  bool pressed_ = false;
  guint32 pressTime_ = 0;

  Gtk::Box box_{Gtk::ORIENTATION_HORIZONTAL, 12};
  Gtk::CheckButton check_;
  Gtk::EventBox avatar_;
  VelkiraIconView avatarIcon_{{}, 22};
  Gtk::Box texts_{Gtk::ORIENTATION_VERTICAL, 2};
  Gtk::Box titleRow_{Gtk::ORIENTATION_HORIZONTAL, 6};
  Gtk::Label title_;
  VelkiraIconView defaultMark_{{}, 16};
  VelkiraIconView modeMark_{{}, 16};
  Gtk::Label waitNote_;
  Gtk::Label subtitle_, lastCall_;
  Gtk::Box trailing_{Gtk::ORIENTATION_HORIZONTAL, 4};
  Gtk::Button answer_;
  Gtk::Box actions_{Gtk::ORIENTATION_HORIZONTAL, 2};
  std::vector<std::unique_ptr<Gtk::Button>> actionButtons_;
  std::vector<LineAction> actionKinds_;
  Gtk::MenuButton more_;
  std::unique_ptr<Gtk::Menu> menu_;
  Gtk::Switch active_;
};

}  // namespace tavrin
