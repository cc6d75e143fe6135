#pragma once
// The bar across the top of the window: the menu button when the layout
// calls for one, the brand image, the logo and the application's name, and at
// the right the quick actions and notification badges, which collapse behind
// a toggle when there are more than the configuration allows. A divider runs
// under it. VelkiraHeaderLayout decides; this maps, keeping one button per
// quick action and per notification item and updating them in place.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/state/container.h"
#include "velkira/src/config/velkira_header_config.h"
#include "velkira/src/ui/shell/velkira_header_items.h"
#include "velkira/src/ui/shell/velkira_header_layout.h"
#include "velkira/src/ui/shell/velkira_shell_window.h"
#include "velkira/src/ui/widgets/velkira_badge.h"
#include "velkira/src/ui/widgets/velkira_element_scope.h"
#include "velkira/src/ui/widgets/velkira_icon_view.h"

class VelkiraLogo;

class VelkiraHeaderBar : public Gtk::Box {
 public:
  // Whether a menu button may show at all, asked for the window it stands in.
  using MenuButtonRule = std::function<bool(const VelkiraShellWindow&)>;

  VelkiraHeaderBar(platform::state::Container& container, std::string title);
  ~VelkiraHeaderBar() override;

  void setTitle(const std::string& title);
  void setNotifications(std::vector<VelkiraNotificationItem> items);
  void setQuickActions(std::vector<VelkiraQuickAction> actions);
  void setShowMenuButton(bool allowed);
  void setMenuButtonRule(MenuButtonRule rule);
  void setDrawerOpen(bool open);
  // None: the header section's value.
  void setHideMenuButtonOnLargeDesktop(std::optional<bool> hide);
  void setOnMenuPressed(std::function<void()> onPressed);
  bool hasOwnMenuHandler() const { return static_cast<bool>(onMenuPressed_); }

  // Re-sets every text and decision in place (the locale or the profile changed).
  void refresh() { relayout(); }

  bool menuButtonAllowed(const VelkiraShellWindow& window) const;
  bool hideMenuButtonOnLargeDesktop() const;
  // VelkiraHeaderBar.showsMenuButton for the window it stands in.
  bool showsMenuButton() const;
  // 56 plus the divider.
  int preferredHeight() const;

  bool actionsExpanded() const { return expanded_; }
  const VelkiraHeaderActions& actions() const { return actions_; }
  Gtk::Button& menuButton() { return menu_; }
  Gtk::Button& toggleButton() { return toggle_; }
  VelkiraBadge& toggleBadge() { return toggleBadge_; }
  Gtk::Label& nameLabel() { return name_; }
  // The buttons of the entries, in entry order (hidden ones included).
  std::vector<Gtk::Button*> entryButtons();

 protected:
  void on_size_allocate(Gtk::Allocation& allocation) override;

 private:
  class EntryButton;

  VelkiraHeaderConfig section() const;
  VelkiraShellWindow window() const;
  void relayout();
  void buildTitleArea();
  void toggleExpanded();
  void syncButtons();

  std::string title_;
  std::vector<VelkiraNotificationItem> notifications_;
  std::vector<VelkiraQuickAction> quickActions_;
  MenuButtonRule menuRule_;
  bool drawerOpen_ = false;
  std::optional<bool> hideOnLargeDesktop_;
  std::function<void()> onMenuPressed_;
  bool expanded_ = false;
  VelkiraHeaderActions actions_;
  VelkiraShellWindow lastWindow_;

  Gtk::Box bar_;
  Gtk::Button menu_;
  VelkiraIconView menuIcon_;
  Gtk::Box titleArea_;
  Gtk::Widget* brand_ = nullptr;
  VelkiraLogo* logo_ = nullptr;
  Gtk::Label name_;
  Gtk::Box actionsArea_;
  Gtk::Button toggle_;
  Gtk::Box toggleContent_;
  VelkiraIconView toggleIcon_;
  VelkiraBadge toggleBadge_;
  Gtk::ScrolledWindow entriesScroller_;
  Gtk::Box entriesRow_;
  std::vector<std::unique_ptr<EntryButton>> quickButtons_;
  std::vector<std::unique_ptr<EntryButton>> notificationButtons_;
  Gtk::Box divider_;
  Glib::RefPtr<Gtk::CssProvider> dividerColor_;
  VelkiraElementScope scope_;  // last
};
