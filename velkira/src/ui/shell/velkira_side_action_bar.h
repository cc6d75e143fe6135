#pragma once
// A vertical bar of a pane's actions: nothing at all without actions;
// otherwise the actions in one group placed at the top, the middle or the
// bottom (spaceBetween: an empty leading group, then the actions at the end),
// scrolling when they do not fit.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/scrolledwindow.h>

#include <memory>
#include <optional>
#include <vector>

#include "velkira/src/config/velkira_side_bar_alignment.h"
#include "velkira/src/ui/shell/velkira_side_action.h"
#include "velkira/src/ui/theme/velkira_color.h"

class VelkiraSideActionBar : public Gtk::Box {
 public:
  VelkiraSideActionBar();

  void setActions(std::vector<VelkiraSideAction> actions);
  void setAlignment(VelkiraSideBarAlignment alignment);
  void setBarWidth(int width);
  void setBackgroundColor(std::optional<VelkiraColor> color);
  void setShowBorder(bool show);

  std::vector<Gtk::Button*> actionButtons();

 private:
  void place();
  std::vector<VelkiraSideAction> actions_;
  VelkiraSideBarAlignment alignment_ = VelkiraSideBarAlignment::center;
  Gtk::ScrolledWindow scroller_;
  Gtk::Box column_;
  Gtk::Box group_;
  std::vector<std::unique_ptr<Gtk::Button>> buttons_;
  Glib::RefPtr<Gtk::CssProvider> background_;
};
