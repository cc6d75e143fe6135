#pragma once
// One tappable row of a settings list: an icon, a title with a dim subtitle
// and a chevron, named after its title for assistive technology.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <functional>
#include <string>

#include "velkira/src/ui/widgets/velkira_icon_view.h"

namespace tavrin {

class CentralListRow : public Gtk::Button {
 public:
  CentralListRow(const std::string& title, const std::string& subtitle, std::function<void()> onTap,
                 VelkiraIcon icon = VelkiraIcon{0xE875});

  VelkiraIconView& icon() { return icon_; }

 private:
  Gtk::Box box_{Gtk::ORIENTATION_HORIZONTAL, 12};
  VelkiraIconView icon_;
  Gtk::Box texts_{Gtk::ORIENTATION_VERTICAL, 2};
  Gtk::Label title_, subtitle_;
  VelkiraIconView chevron_;
};

}  // namespace tavrin
