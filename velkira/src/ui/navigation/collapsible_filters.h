#pragma once
// The search-and-filter block at the top of a list screen. On phones and
// tablets the search field (and the extra rows below it) fold away behind a
// toggle, "Buscar y filtrar", whose badge counts the active criteria while
// folded; the trailing controls always show. On desktops the block is always
// open: the field and the controls share one row from 560 px, and stack
// below that. The trailing controls wrap onto further lines when they do not
// fit (aligned to the end, centred across), so the block never forces its
// pane wider nor clips a control. The layout follows the window: a resize
// that crosses from a tablet's classification to a desktop's (a maximise)
// re-arranges the block at once. Each time the block enters a window it
// starts folded.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/revealer.h>

#include <vector>

#include "velkira/src/ui/layout/velkira_media_watch.h"
#include "velkira/src/ui/widgets/velkira_badge.h"
#include "velkira/src/ui/widgets/velkira_icon_view.h"
#include "velkira/src/ui/widgets/velkira_wrap_box.h"

class CollapsibleFilters : public Gtk::Box {
 public:
  static constexpr const char* kExpandTooltip = "Buscar y filtrar";
  static constexpr const char* kCollapseTooltip = "Ocultar búsqueda y filtros";
  static constexpr int kWideBreakpoint = 560;
  static constexpr int kAnimationMs = 180;

  // The widgets are not owned; they become children of the block.
  CollapsibleFilters(Gtk::Widget& searchField, Gtk::Widget* extra,
                     std::vector<Gtk::Widget*> filters, int activeCount = 0);
  ~CollapsibleFilters() override;

  void setActiveCount(int count);
  bool expanded() const { return expanded_; }
  void toggle();
  // The layout in use.
  bool collapsible() const { return collapsible_; }
  bool wideRow() const { return wide_; }

  Gtk::Button& toggleButton() { return toggle_; }
  VelkiraBadge& badge() { return badge_; }
  Gtk::Revealer& block() { return revealer_; }
  // The trailing controls' wrapping row.
  VelkiraWrapBox& trailing() { return filterFlow_; }

 protected:
  void on_size_allocate(Gtk::Allocation& allocation) override;
  void on_hierarchy_changed(Gtk::Widget* previousToplevel) override;

 private:
  void arrange();
  void detach(Gtk::Widget& w);
  void syncToggle();
  // Whether the focused widget is in the folding block.
  bool focusInside();

  Gtk::Widget& search_;
  Gtk::Widget* extra_;
  std::vector<Gtk::Widget*> filters_;
  int activeCount_;
  bool expanded_ = false;
  bool collapsible_ = false;
  bool wide_ = false;
  bool arranged_ = false;

  Gtk::Box topRow_;
  Gtk::Button toggle_;
  VelkiraIconView toggleIcon_;
  VelkiraBadge badge_;
  VelkiraWrapBox filterFlow_;
  Gtk::Box filterRow_;
  Gtk::Revealer revealer_;
  Gtk::Box blockBox_;
  Gtk::Box searchSlot_;
  Gtk::Box extraSlot_;
  sigc::connection focusOnMap_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  VelkiraMediaWatch media_{*this, [this] { arrange(); }};  // last
};
