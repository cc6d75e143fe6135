#pragma once
// A settings row: a leading icon, a title and a second line. As a tile it is
// a flat button with a trailing chevron that opens something; as a switch it
// holds a switch at its end whose changes reach onToggled (not the changes
// made by setValue, so showing the owner's state never writes it back); as
// info it is only the texts, heading a control placed below it.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/switch.h>

#include <functional>
#include <string>

#include "velkira/src/ui/widgets/velkira_icon_view.h"

namespace tavrin {

class SettingsTile : public Gtk::Box {
 public:
  enum class Kind { opens, action, toggle, info };

  SettingsTile(VelkiraIcon icon, std::string title, Kind kind);

  void setSubtitle(const std::string& text);
  void setIcon(VelkiraIcon icon) { icon_.setIcon(icon); }
  // opens / action: the click.
  void onClicked(std::function<void()> fn) { clicked_ = std::move(fn); }
  // toggle: the value shown, and what the operator's changes call.
  void setValue(bool on);
  void onToggled(std::function<void(bool)> fn) { toggled_ = std::move(fn); }

  const std::string& title() const { return title_; }
  Gtk::Label& subtitle() { return subtitle_; }
  Gtk::Switch& toggle() { return toggle_; }

 private:
  std::string title_;
  Gtk::Button button_;
  Gtk::Box row_{Gtk::ORIENTATION_HORIZONTAL, 14};
  VelkiraIconView icon_;
  Gtk::Box texts_{Gtk::ORIENTATION_VERTICAL, 2};
  Gtk::Label titleLabel_, subtitle_;
  VelkiraIconView chevron_;
  Gtk::Switch toggle_;
  bool updating_ = false;
  std::function<void()> clicked_;
  std::function<void(bool)> toggled_;
};

}  // namespace tavrin
