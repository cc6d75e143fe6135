#pragma once
// The section drawer: a panel (260 wide, or the window's width on phones and
// tablets in portrait) listing one tile per section, the current one marked.
// A tile is announced as a toggle button with its label and whether it is the
// current section. Picking a section closes an overlay drawer through the
// application shell; a docked drawer stays open.
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/togglebutton.h>

#include <functional>
#include <memory>
#include <vector>

#include "platform/state/container.h"
#include "velkira/src/ui/shell/velkira_section_item.h"
#include "velkira/src/ui/widgets/velkira_badge.h"
#include "velkira/src/ui/widgets/velkira_element_scope.h"
#include "velkira/src/ui/widgets/velkira_icon_view.h"

class VelkiraNavigationDrawer : public Gtk::Box {
 public:
  VelkiraNavigationDrawer(platform::state::Container& container,
                          std::vector<VelkiraSectionItem> items, int selectedIndex,
                          std::function<void(int)> onSelect);
  ~VelkiraNavigationDrawer() override;

  void setItems(std::vector<VelkiraSectionItem> items);
  void setSelectedIndex(int index);
  // Across the window (phones, tablets in portrait): no hairline on the edge.
  void setFullWidth(bool fullWidth);

  int selectedIndex() const { return selectedIndex_; }
  std::vector<Gtk::ToggleButton*> tiles();

  static constexpr int kWidth = 260;

 private:
  class Tile;
  void sync();
  void onTile(int index);

  std::vector<VelkiraSectionItem> items_;
  int selectedIndex_;
  std::function<void(int)> onSelect_;
  Gtk::ScrolledWindow scroller_;
  Gtk::Box list_;
  std::vector<std::unique_ptr<Tile>> tiles_;
  bool mapping_ = false;
  VelkiraElementScope scope_;  // last
};
