/*
 * Builds the widget tree once and afterwards only adjusts it from state. Clicks on the scrims, the
 * handle and the close button go to the notifier, which decides a new layout; the watch set up in
 * the constructor passes that to apply(), which shows, hides and moves the parts. Window
 * measurements enter the same loop from on_size_allocate() through a deferred updateWindow().
 * Parts whose visibility the layout drives are marked no-show-all, so a show_all() on a parent
 * cannot reveal them. The header bar, body and drawer are dereferenced unchecked and must not be
 * null.
 */
#include "velkira/src/ui/shell/velkira_app_shell.h"

#include <gdk/gdkkeysyms.h>
#include <gtkmm/window.h>

#include "velkira/src/i18n/velkira_i18n.h"
#include "velkira/src/ui/layout/velkira_device_profile_manager.h"
#include "velkira/src/ui/layout/velkira_media_query.h"
#include "velkira/src/ui/shell/velkira_side_bar_handle.h"
#include "velkira/src/ui/theme/velkira_haptic_x.h"
#include "velkira/src/ui/widgets/velkira_accessible.h"
#include "velkira/src/ui/widgets/velkira_key_modifiers.h"

namespace {

// A tap on a scrim-like event box: press and release on it.
void onTap(Gtk::EventBox& box, std::function<void()> fn) {
  box.add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
  // Returning true ends the propagation, so parent widgets do not see the press. Releases of other
  // buttons are swallowed as well, but only button 1 runs fn.
  box.signal_button_press_event().connect([](GdkEventButton*) { return true; });
  box.signal_button_release_event().connect([fn = std::move(fn)](GdkEventButton* e) {
    if (e->button == 1) fn();
    return true;
  });
}

// Adding a class that is present or removing one that is absent does nothing in GTK, so apply()
// can call this on each pass without tracking the previous value.
void setClass(Gtk::Widget& w, const char* name, bool on) {
  if (on) {
    w.get_style_context()->add_class(name);
  } else {
    w.get_style_context()->remove_class(name);
  }
}

}  // namespace

VelkiraAppShell::VelkiraAppShell(platform::state::Container& container, VelkiraAppShellParts parts)
    : parts_(std::move(parts)),
      frame_(Gtk::ORIENTATION_VERTICAL, 0),
      row_(Gtk::ORIENTATION_HORIZONTAL, 0),
      sideLeft_(Gtk::ORIENTATION_HORIZONTAL, 0),
      column_(Gtk::ORIENTATION_VERTICAL, 0),
      topBarSlot_(Gtk::ORIENTATION_VERTICAL, 0),
      sideRight_(Gtk::ORIENTATION_HORIZONTAL, 0),
      sideHandleChevron_(VelkiraIcons::chevronLeft, 10),
      sidePanel_(Gtk::ORIENTATION_VERTICAL, 0),
      footerSlot_(Gtk::ORIENTATION_VERTICAL, 0),
      scope_(container) {
  get_style_context()->add_class("velkira-app-shell");
  VelkiraHeaderBar& header = *parts_.headerBar;

  // The page: header, the middle, footer.
  frame_.pack_start(header, false, false);
  header.show();
  frame_.pack_start(middle_, true, true);
  frame_.pack_start(footerSlot_, false, false);
  // Stays hidden until apply() finds that the layout wants a footer and a footer bar was given.
  footerSlot_.set_no_show_all(true);
  if (parts_.footerBar) {
    footerSlot_.pack_start(*parts_.footerBar, false, false);
    parts_.footerBar->show();
  }

  // The middle: the row of docked parts, and the overlays over it.
  dockedDrawer_.set_transition_type(Gtk::REVEALER_TRANSITION_TYPE_SLIDE_RIGHT);
  dockedDrawer_.set_transition_duration(VelkiraShellLayout::kAnimationMs);
  dockedDrawer_.set_no_show_all(true);
  row_.pack_start(dockedDrawer_, false, false);
  row_.pack_start(sideLeft_, false, false);
  column_.pack_start(topBarSlot_, false, false);
  topBarSlot_.set_no_show_all(true);
  column_.pack_start(*parts_.body, true, true);
  parts_.body->show();
  column_.show();
  row_.pack_start(column_, true, true);
  row_.pack_start(sideRight_, false, false);
  sideLeft_.show();
  sideRight_.show();
  row_.show();
  middle_.add(row_);

  drawerScrim_.get_style_context()->add_class("velkira-scrim");
  drawerScrim_.set_visible_window(true);
  drawerScrim_.set_no_show_all(true);
  onTap(drawerScrim_, [this] { notifier().closeNavDrawer(); });
  // GtkOverlay stacks its children in the order they are added, later ones on top. The scrim goes
  // in before the overlay drawer, so it covers the page but not the drawer; the side handle, side
  // scrim and side panel follow, so an open panel's scrim also covers the handle.
  middle_.add_overlay(drawerScrim_);

  overlayDrawer_.set_transition_type(Gtk::REVEALER_TRANSITION_TYPE_SLIDE_RIGHT);
  overlayDrawer_.set_transition_duration(VelkiraShellLayout::kAnimationMs);
  overlayDrawer_.set_halign(Gtk::ALIGN_START);
  overlayDrawer_.set_valign(Gtk::ALIGN_FILL);
  overlayDrawer_.set_no_show_all(true);
  overlayDrawer_.get_style_context()->add_class("velkira-drawer-shadow");
  // A closed overlay drawer takes no room and no clicks.
  overlayDrawer_.property_child_revealed().signal_changed().connect([this] {
    // child_revealed turns false only when the slide-out has ended, so hiding here lets the
    // closing animation play to its end. The second test spares a drawer that has been asked to
    // open again in the meantime.
    if (!overlayDrawer_.get_child_revealed() && !overlayDrawer_.get_reveal_child()) {
      overlayDrawer_.hide();
    }
  });
  middle_.add_overlay(overlayDrawer_);

  // The overlay side bar: the handle on the edge, and while open a scrim and the panel.
  sideHandle_.get_style_context()->add_class("velkira-side-handle");
  sideHandle_.set_visible_window(true);
  sideHandle_.set_no_show_all(true);
  sideHandle_.set_valign(Gtk::ALIGN_END);
  {
    auto* inner = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 2);
    auto* bar = Gtk::make_managed<Gtk::Box>();
    bar->get_style_context()->add_class("velkira-side-handle-bar");
    inner->pack_start(sideHandleChevron_, false, false);
    inner->pack_start(*bar, false, false);
    inner->set_margin_start(2);
    inner->set_margin_end(2);
    sideHandle_.add(*inner);
    inner->show_all();
  }
  onTap(sideHandle_, [this] { notifier().toggleSideBar(); });
  middle_.add_overlay(sideHandle_);

  sideScrim_.get_style_context()->add_class("velkira-scrim");
  sideScrim_.set_visible_window(true);
  sideScrim_.set_no_show_all(true);
  onTap(sideScrim_, [this] { notifier().closeSideBar(); });
  middle_.add_overlay(sideScrim_);

  sidePanel_.get_style_context()->add_class("velkira-side-panel");
  sidePanel_.set_no_show_all(true);
  sidePanelClose_.get_style_context()->add_class("velkira-icon-button");
  sidePanelClose_.set_relief(Gtk::RELIEF_NONE);
  sidePanelClose_.add(*Gtk::make_managed<VelkiraIconView>(VelkiraIcons::close, 20));
  VelkiraAccessible::setTooltipAndName(sidePanelClose_, "Ocultar barra de acciones");
  sidePanelClose_.signal_clicked().connect([this] { notifier().closeSideBar(); });
  sidePanel_.pack_start(sidePanelClose_, false, false);
  overlaySideBar_.setBackgroundColor(velkira_colors::kTransparent);
  overlaySideBar_.setShowBorder(false);
  sidePanel_.pack_start(overlaySideBar_, true, true);
  sidePanelClose_.show_all();
  middle_.add_overlay(sidePanel_);
  middle_.show();

  frame_.show();
  setContent(frame_);

  // The header the shell shows: its drawer state, the menu button hidden on a
  // large desktop, and the drawer toggle unless it brings its own.
  header.setHideMenuButtonOnLargeDesktop(true);
  // A header with its own menu handler keeps it; setting one here would replace what its creator
  // chose.
  if (!header.hasOwnMenuHandler()) {
    header.setOnMenuPressed(scope_.guard([this] { notifier().toggleNavDrawer(); }));
  }

  // Registered once the tree is complete, since apply() touches nearly every part built above.
  scope_.watch(velkiraAppShellProvider, [this](const VelkiraAppShellState& s) { apply(s); });
  // on_size_allocate() acts only when the window's classification changes, so a profile change
  // needs its own way into updateWindow(), which also asks the header again whether the menu
  // button is allowed.
  scope_.keep(VelkiraDeviceProfileManager::shared().addListener(
      scope_.guard([this] { scope_.defer([this] { updateWindow(); }); })));
  // A new locale re-sets the texts in place: nothing the operator opened is lost.
  scope_.keep(VelkiraI18n::localeNotifier().addListener(
      scope_.guard([this](const std::string&, const std::string&) {
        scope_.defer([this] {
          parts_.headerBar->refresh();
          if (parts_.footerBar) parts_.footerBar->refresh();
          apply(notifier().state());
        });
      })));
}

VelkiraAppShell::~VelkiraAppShell() {
  // Both steps come before the members are destroyed: the window's key signal and the scope's
  // callbacks lead back into this object.
  shortcutConnection_.disconnect();
  scope_.end();
}

VelkiraAppShellNotifier& VelkiraAppShell::notifier() {
  return scope_.container().notifier(velkiraAppShellProvider);
}

const VelkiraShellLayout& VelkiraAppShell::layout() const {
  return layout_;
}

void VelkiraAppShell::setTopBar(Gtk::Widget* topBar) {
  if (parts_.topBar) topBarSlot_.remove(*parts_.topBar);
  parts_.topBar = topBar;
  if (topBar) {
    topBarSlot_.pack_start(*topBar, false, false);
    topBar->show();
  }
  // With null the slot is hidden, so an empty bar takes no height in the column.
  topBarSlot_.set_visible(topBar != nullptr);
}

void VelkiraAppShell::setPaneActions(std::vector<VelkiraSideAction> actions) {
  paneActions_ = std::move(actions);
  // Both bars get the list before the count is published, because the count may switch the layout
  // to either of them and that bar must already hold the new actions. An empty list publishes 0.
  dockedSideBar_.setActions(paneActions_);
  overlaySideBar_.setActions(paneActions_);
  notifier().setPaneActionCount(static_cast<int>(paneActions_.size()));
}

void VelkiraAppShell::updateWindow() {
  VelkiraShellWindow window = VelkiraShellWindow::classify(VelkiraMediaQuery::of(*this));
  VelkiraAppShellNotifier& shell = notifier();
  // The permission is worked out for the new window but published ahead of it, as two separate
  // updates. If both change, watchers may briefly see the new permission beside the old window.
  shell.setMenuButtonAllowed(parts_.headerBar->menuButtonAllowed(window));
  shell.setWindow(window);
}

void VelkiraAppShell::on_size_allocate(Gtk::Allocation& allocation) {
  VelkiraLayerHost::on_size_allocate(allocation);
  VelkiraShellWindow window = VelkiraShellWindow::classify(VelkiraMediaQuery::of(*this));
  // Ends the cycle: a layout change causes further allocations, and these stop here once the
  // stored window matches the measured one.
  if (window == notifier().state().window) return;
  // Parts shown or hidden inside an allocation would re-enter it: right after.
  scope_.defer([this] { updateWindow(); });
}

int VelkiraAppShell::toastClearance() const {
  // A toast floats above the footer bar, as a snack bar above a bottom
  // navigation: the sections stay in reach while it shows.
  return footerSlot_.get_visible() ? footerSlot_.get_allocated_height() : 0;
}

// Moves the one drawer widget between the two revealers. A GTK widget has a single parent, so it
// must leave the old one before add(); the early return avoids unparenting it when it is already
// in place. Between remove() and add() no container holds a reference, so the drawer has to be
// kept alive by its creator.
void VelkiraAppShell::placeDrawer(Gtk::Container& place) {
  VelkiraNavigationDrawer& drawer = *parts_.drawer;
  if (drawer.get_parent() == &place) return;
  if (Gtk::Container* old = drawer.get_parent()) old->remove(drawer);
  place.add(drawer);
  drawer.show();
}

void VelkiraAppShell::apply(const VelkiraAppShellState& state) {
  const VelkiraShellLayout& l = state.layout;
  layout_ = l;
  parts_.headerBar->setDrawerOpen(l.drawerOpen);
  parts_.drawer->setFullWidth(l.drawerFullWidth);

  // Exactly one revealer holds the drawer. The one being left is closed and hidden before the
  // move, so no empty revealer or leftover scrim stays over the page.
  if (l.drawerMode == VelkiraDrawerMode::docked) {
    overlayDrawer_.set_reveal_child(false);
    overlayDrawer_.hide();
    drawerScrim_.hide();
    placeDrawer(dockedDrawer_);
    dockedDrawer_.show();
    dockedDrawer_.set_reveal_child(l.drawerOpen);
  } else {
    dockedDrawer_.set_reveal_child(false);
    dockedDrawer_.hide();
    placeDrawer(overlayDrawer_);
    overlayDrawer_.set_halign(l.drawerFullWidth ? Gtk::ALIGN_FILL : Gtk::ALIGN_START);
    // Shown before it is revealed, because GTK animates a revealer only while it is mapped. On
    // closing there is no hide() here; the child_revealed handler in the constructor does that
    // after the slide.
    if (l.drawerOpen) overlayDrawer_.show();
    overlayDrawer_.set_reveal_child(l.drawerOpen);
    drawerScrim_.set_visible(l.drawerScrim);
  }

  footerSlot_.set_visible(l.footer && parts_.footerBar != nullptr);

  // The side action bar.
  const bool right = l.sideBarPosition == VelkiraSideBarPosition::right;
  // Taken out on each pass and packed again only when docked, since the side may have changed and
  // the bar can have one parent at a time. It is a member, so removing it does not destroy it.
  if (dockedSideBar_.get_parent()) dockedSideBar_.get_parent()->remove(dockedSideBar_);
  if (l.sideBar == VelkiraSideBarMode::docked) {
    dockedSideBar_.setAlignment(l.sideBarAlignment);
    dockedSideBar_.setBarWidth(static_cast<int>(l.sideBarWidth));
    dockedSideBar_.setShowBorder(true);
    dockedSideBar_.set_margin_top(8);
    dockedSideBar_.set_margin_bottom(8);
    (right ? sideRight_ : sideLeft_).pack_start(dockedSideBar_, false, false);
  }
  const bool overlaySide = l.sideBar == VelkiraSideBarMode::overlay;
  VelkiraSideBarHandle handle = VelkiraSideBarHandle::configured(l.sideBarPosition);
  // The handle's edge is read from its own configuration, with the bar's side passed in as input.
  // The handle therefore follows handleRight, while the panel further down follows right.
  const bool handleRight = handle.position == VelkiraSideBarPosition::right;
  sideHandle_.set_visible(overlaySide);
  if (overlaySide) {
    sideHandle_.set_halign(handleRight ? Gtk::ALIGN_END : Gtk::ALIGN_START);
    sideHandle_.set_size_request(-1, static_cast<int>(handle.height));
    sideHandle_.set_opacity(handle.opacity);
    sideHandle_.set_margin_bottom(
        static_cast<int>(handle.bottomOffset(middle_.get_allocated_height())));
    setClass(sideHandle_, "right", handleRight);
    setClass(sideHandle_, "left", !handleRight);
    // Toward the edge while open, away from it while closed.
    bool pointRight = handleRight == l.sideBarPanelOpen;
    // One equality covers both edges. On the right edge, open gives true and points right, closed
    // gives false and points left; on the left edge, open gives false and points left, closed
    // gives true and points right.
    sideHandleChevron_.setIcon(pointRight ? VelkiraIcons::chevronRight : VelkiraIcons::chevronLeft);
    VelkiraAccessible::setName(sideHandle_, l.sideBarPanelOpen ? "Ocultar barra de acciones"
                                                               : "Mostrar barra de acciones");
  }
  sideScrim_.set_visible(l.sideBarPanelOpen);
  sidePanel_.set_visible(l.sideBarPanelOpen);
  if (l.sideBarPanelOpen) {
    sidePanel_.set_halign(right ? Gtk::ALIGN_END : Gtk::ALIGN_START);
    // The close button goes to the panel's inner edge, facing the content: a panel on the right
    // has it at the start, one on the left at the end.
    sidePanelClose_.set_halign(right ? Gtk::ALIGN_START : Gtk::ALIGN_END);
    overlaySideBar_.setAlignment(l.sideBarAlignment);
    // The bar in the panel is 12 pixels wider than the docked one, and the cast drops any fraction
    // first: a width of 56.5 gives 56 + 12 = 68.
    overlaySideBar_.setBarWidth(static_cast<int>(l.sideBarWidth) + 12);
  }
}

void VelkiraAppShell::on_hierarchy_changed(Gtk::Widget* previousToplevel) {
  VelkiraLayerHost::on_hierarchy_changed(previousToplevel);
  // Disconnected first, so moving the shell to another window never leaves the old window driving
  // its shortcuts.
  shortcutConnection_.disconnect();
  auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
  // get_toplevel() returns the topmost ancestor even when that is not a real window, as while the
  // shell is unparented; no shortcut is bound then, and the next hierarchy change tries again.
  if (!window || !window->get_is_toplevel()) return;
  // After the focused widget and the window's own handling: a key a text
  // field or an open layer takes never reaches the shortcuts.
  shortcutConnection_ = window->signal_key_press_event().connect(
      sigc::mem_fun(*this, &VelkiraAppShell::onShortcut), true);
}

bool VelkiraAppShell::onShortcut(GdkEventKey* event) {
  const VelkiraKeyModifiers mods = VelkiraKeyModifiers::of(event);
  // Shift or Alt rules the shortcut out, so combinations such as Ctrl+Shift+Comma pass on
  // untouched.
  const bool command = (mods.ctrl || mods.meta) && !mods.shift && !mods.alt;
  if (!command) return false;
  if (event->keyval == GDK_KEY_backslash) {
    VelkiraHapticX::trigger(VelkiraHaptic::selection);
    // Both callbacks are optional, and without workspaceIsSplit nothing is unpinned. The key is
    // consumed either way.
    if (parts_.workspaceIsSplit && parts_.workspaceIsSplit() && parts_.unpinWorkspace) {
      parts_.unpinWorkspace();
    }
    return true;
  }
  if (event->keyval == GDK_KEY_comma) {
    VelkiraHapticX::trigger(VelkiraHaptic::selection);
    if (parts_.onOpenSettings) parts_.onOpenSettings();
    return true;
  }
  return false;
}
