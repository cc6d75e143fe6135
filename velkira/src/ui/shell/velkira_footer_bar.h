#pragma once
// The bottom navigation bar: as many sections as fit its width, the rest
// behind a "more" destination that opens a sheet listing them. It measures
// its labels, lets VelkiraFooterLayout decide, and maps the result onto one
// button per section (kept, shown or hidden) and the "more" button. Tapping a
// destination closes an open overlay drawer through the application shell.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/label.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/async/task.h"
#include "platform/state/container.h"
#include "velkira/src/ui/shell/velkira_footer_layout.h"
#include "velkira/src/ui/shell/velkira_section_item.h"
#include "velkira/src/ui/widgets/velkira_badge.h"
#include "velkira/src/ui/widgets/velkira_element_scope.h"
#include "velkira/src/ui/widgets/velkira_icon_view.h"

class VelkiraFooterBar : public Gtk::Box {
 public:
  VelkiraFooterBar(platform::state::Container& container, std::vector<VelkiraSectionItem> items,
                   int selectedIndex, std::function<void(int)> onSelect, double minItemWidth = 96,
                   std::string moreLabel = "Más");
  ~VelkiraFooterBar() override;

  void setItems(std::vector<VelkiraSectionItem> items);
  void setSelectedIndex(int index);
  void setMoreLabel(std::string label);
  // Re-sets every text and decision in place (the locale or the profile changed).
  void refresh() { relayout(); }

  const VelkiraFooterLayout& layout() const { return layout_; }
  int selectedIndex() const { return selectedIndex_; }
  // The bar's height: the profile's footerHeight, else the footer section's
  // defaultHeight, else 80.
  int barHeight() const;

  // The destination buttons, the "more" one last (hidden ones included).
  std::vector<Gtk::Button*> destinations();
  Gtk::Button& moreButton();

  static constexpr const char* kMoreTooltip = "Más";

 protected:
  void on_size_allocate(Gtk::Allocation& allocation) override;

 private:
  class Destination;

  VelkiraFooterInputs inputs(double width) const;
  void relayout();
  void apply(const VelkiraFooterLayout& layout);
  void rebuildDestinations();
  void onDestination(int index);
  void openOverflow();
  static platform::Task<void> runOverflow(VelkiraFooterBar* self, VelkiraAliveToken alive);
  void closeOverlayDrawer();

  std::vector<VelkiraSectionItem> items_;
  int selectedIndex_;
  std::function<void(int)> onSelect_;
  double minItemWidth_;
  std::string moreLabel_;
  VelkiraFooterLayout layout_;
  int allocatedWidth_ = 0;

  Gtk::Box divider_;
  Glib::RefPtr<Gtk::CssProvider> dividerColor_;
  Gtk::Box band_;
  Gtk::Box bar_;
  std::vector<std::unique_ptr<Destination>> destinations_;
  std::unique_ptr<Destination> more_;
  VelkiraElementScope scope_;  // last: its subscriptions end before the children
};
