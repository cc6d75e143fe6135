#pragma once
// The titled frame of a bottom sheet: a grab bar, a header row (the icon on
// the primary container, the title in bold with an optional subtitle, a close
// button "Cerrar"), a divider, the child in a vertical scroll view taking the
// remaining height, and the actions in a row at the end when there are any.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>

#include <optional>
#include <string>
#include <vector>

#include "velkira/src/ui/widgets/velkira_icon_view.h"
#include "velkira/src/ui/widgets/velkira_icons.h"

class VelkiraModalSheet : public Gtk::Box {
 public:
  // child and actions: managed widgets the sheet holds.
  VelkiraModalSheet(const std::string& title, std::optional<std::string> subtitle, VelkiraIcon icon,
                    Gtk::Widget* child, std::vector<Gtk::Widget*> actions = {}, int padding = 16);

  Gtk::Button& closeButton() { return close_; }
  Gtk::ScrolledWindow& scroller() { return scroller_; }
  Gtk::Label& titleLabel() { return title_; }
  // None without a subtitle.
  Gtk::Label* subtitleLabel() { return subtitle_.get_visible() ? &subtitle_ : nullptr; }
  // None without actions.
  Gtk::Box* actionRow() { return actions_.get_visible() ? &actions_ : nullptr; }

 private:
  Gtk::Box grab_;
  Gtk::Box header_;
  Gtk::Box iconBox_;
  VelkiraIconView icon_;
  Gtk::Box texts_;
  Gtk::Label title_;
  Gtk::Label subtitle_;
  Gtk::Button close_;
  VelkiraIconView closeIcon_;
  Gtk::Separator divider_;
  Gtk::ScrolledWindow scroller_;
  Gtk::Box actions_;
};
