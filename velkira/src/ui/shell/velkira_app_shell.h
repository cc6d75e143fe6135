#pragma once
// The frame of the main window: the header bar on top, the content in the
// middle with the section drawer beside it (docked) or over it (overlay, with
// a scrim), the side action bar when the active pane has actions, an optional
// top bar over the content and the footer bar at the bottom. Which of these
// show is decided by VelkiraShellLayout in velkiraAppShellProvider, which
// this widget feeds with its window and watches. The shell is also the
// window's layer host (toasts, dialogs, bottom sheets) and binds the two
// framework shortcuts: Ctrl/Super+Comma opens the settings, Ctrl/Super+
// Backslash unpins a split workspace.
//
// The parts are the creator's widgets (not owned); the shell moves the
// drawer between its docked and overlay places without rebuilding it.
#include <gtkmm/eventbox.h>
#include <gtkmm/revealer.h>

#include <functional>
#include <vector>

#include "platform/state/container.h"
#include "velkira/src/ui/shell/velkira_app_shell_notifier.h"
#include "velkira/src/ui/shell/velkira_footer_bar.h"
#include "velkira/src/ui/shell/velkira_header_bar.h"
#include "velkira/src/ui/shell/velkira_navigation_drawer.h"
#include "velkira/src/ui/shell/velkira_side_action_bar.h"
#include "velkira/src/ui/widgets/velkira_element_scope.h"
#include "velkira/src/ui/widgets/velkira_layer_host.h"

struct VelkiraAppShellParts {
  VelkiraHeaderBar* headerBar = nullptr;      // required
  Gtk::Widget* body = nullptr;                // required
  VelkiraNavigationDrawer* drawer = nullptr;  // required
  VelkiraFooterBar* footerBar = nullptr;
  Gtk::Widget* topBar = nullptr;
  std::function<void()> onOpenSettings;
  // The workspace the unpin shortcut acts on: whether it is split (a fixed
  // and a dynamic screen) and how to unpin it.
  std::function<bool()> workspaceIsSplit;
  std::function<void()> unpinWorkspace;
};

class VelkiraAppShell : public VelkiraLayerHost {
 public:
  VelkiraAppShell(platform::state::Container& container, VelkiraAppShellParts parts);
  ~VelkiraAppShell() override;

  void setTopBar(Gtk::Widget* topBar);
  // The active pane's actions; none means no side bar, no handle, no scrim.
  void setPaneActions(std::vector<VelkiraSideAction> actions);

  const VelkiraShellLayout& layout() const;
  VelkiraAppShellNotifier& notifier();

  Gtk::Revealer& dockedDrawer() { return dockedDrawer_; }
  Gtk::Revealer& overlayDrawer() { return overlayDrawer_; }
  Gtk::EventBox& drawerScrim() { return drawerScrim_; }
  Gtk::EventBox& sideBarHandle() { return sideHandle_; }
  VelkiraSideActionBar& dockedSideBar() { return dockedSideBar_; }

 protected:
  void on_size_allocate(Gtk::Allocation& allocation) override;
  void on_hierarchy_changed(Gtk::Widget* previousToplevel) override;
  int toastClearance() const override;

 private:
  void apply(const VelkiraAppShellState& state);
  void placeDrawer(Gtk::Container& place);
  void updateWindow();
  bool onShortcut(GdkEventKey* event);

  VelkiraAppShellParts parts_;
  std::vector<VelkiraSideAction> paneActions_;
  VelkiraShellLayout layout_;

  Gtk::Box frame_;
  Gtk::Overlay middle_;
  Gtk::Box row_;
  Gtk::Revealer dockedDrawer_;
  Gtk::Box sideLeft_;
  Gtk::Box column_;
  Gtk::Box topBarSlot_;
  Gtk::Box sideRight_;
  VelkiraSideActionBar dockedSideBar_;
  Gtk::EventBox drawerScrim_;
  Gtk::Revealer overlayDrawer_;
  Gtk::EventBox sideHandle_;
  VelkiraIconView sideHandleChevron_;
  Gtk::EventBox sideScrim_;
  Gtk::Box sidePanel_;
  Gtk::Button sidePanelClose_;
  VelkiraSideActionBar overlaySideBar_;
  Gtk::Box footerSlot_;
  sigc::connection shortcutConnection_;
  VelkiraElementScope scope_;  // last
};
