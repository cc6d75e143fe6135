#pragma once
// The program's main screen: the five sections in the frame (header, drawer,
// footer), the workspace with the constant dialer pane and the section
// panels (made on first use and kept), the calls panel beside the workspace
// on wide windows and over it on narrow ones, the header's call and line
// items, desktop notifications for ringing calls and lost registrations, the
// call and section shortcuts, and the program's exit.
//
// At start it wakes the services that run for the whole session and, right
// after the current start-up step, starts the stored lines.
//
// Keys: an open dialog or bottom sheet takes them first (while one is up no
// call shortcut acts). A shortcut held with Ctrl or Meta (sections, Ctrl+H,
// Meta+Shift+H, mute) goes before the focused widget, which would only type
// it. While a call rings, Enter and Space answer it unless a
// text field types them (the dialer's number field does not keep them: its
// Enter would load or place a call instead). Then the focused widget and its
// parents (a field types, the dialer clears its number on Escape, a stack
// screen pops, or closes what it can close), then an open side sheet or a
// screen over a section's root, which Escape closes; only then the
// shortcuts. Hanging up a live call by accident is the worst thing this
// program can do, so Escape hangs up only when nothing else is open (a form
// with unsaved changes stays open, and Escape hangs up), and a key held down
// acts once (until the window loses the focus, which may keep its release).
// An answer key just after the last call stopped ringing does nothing.
//
// When the focus falls back to the window (its control went away) the shell
// takes it, so that it stays inside the screens; on disposal the shell lets
// go of the program's exit request.
#include <gtkmm/box.h>
#include <gtkmm/overlay.h>
#include <gtkmm/separator.h>

#include <map>
#include <memory>
#include <optional>

#include "platform/state/container.h"
#include "src/features/lines/domain/line_status.h"
#include "src/features/shell/domain/app_section.h"
#include "src/features/shell/presentation/app_exit.h"
#include "src/features/shell/presentation/shell_model.h"
#include "src/features/shell/widgets/shell_screens.h"
#include "velkira/src/ui/shell/velkira_app_shell.h"
#include "velkira/src/ui/shell/velkira_footer_bar.h"
#include "velkira/src/ui/shell/velkira_header_bar.h"
#include "velkira/src/ui/shell/velkira_navigation_drawer.h"
#include "velkira/src/ui/widgets/velkira_element_scope.h"
#include "velkira/src/ui/workspace/velkira_workspace_container.h"

namespace tavrin {

class MainNavigationShell : public Gtk::Box {
 public:
  explicit MainNavigationShell(platform::state::Container& container,
                               ShellScreens screens = defaultShellScreens());
  ~MainNavigationShell() override;

  // Shows a section: a pinned one becomes the active pane as the operator
  // left it; any other is shown at its root.
  void goTo(AppSection section);
  // The lines section with that filter.
  void showLines(LineFilter filter);

  AppSection currentSection() const { return current_; }
  const std::shared_ptr<VelkiraWorkspaceController>& workspace() const { return workspace_; }
  // The section's panel, made the first time it is asked for.
  const VelkiraWorkspaceScreenPtr& panelOf(AppSection section);
  VelkiraAppShell& appShell() { return *shell_; }
  VelkiraHeaderBar& header() { return header_; }
  const ShellHeaderView& headerView() const { return view_; }
  const CallsPlacement& callsPlacement() const { return placement_; }
  Gtk::Widget* callsPanel() const { return callsPanel_.get(); }

 protected:
  void on_hierarchy_changed(Gtk::Widget* previousToplevel) override;
  void on_size_allocate(Gtk::Allocation& allocation) override;
  bool on_focus(Gtk::DirectionType direction) override;

 private:
  void startServices();
  void onSipChanged(const SipState* previous, const SipState& next);
  void refresh();
  void placeCalls();
  std::vector<VelkiraSectionItem> sectionItems() const;
  std::vector<VelkiraNotificationItem> headerItems();
  bool onKey(GdkEventKey* event);
  // The calls the operator is not shown as theirs: the answering machine's,
  // and ringing calls their line takes alone.
  CallIdSet notTheOperators(const SipState& sip) const;
  void act(const ShellShortcut& shortcut);
  // The focus fell back to the window: the shell takes it, so that it stays
  // inside the shell (where the dialer claims it for its field).
  void keepFocusInShell();
  // Escape closes an open side sheet or pops the front pane's stack.
  bool escapeClosesSomething();
  bool wide() const;

  platform::state::Container& container_;
  ShellScreens screens_;
  AppSection current_ = AppSection::dialer;
  std::shared_ptr<VelkiraWorkspaceController> workspace_;
  std::map<AppSection, VelkiraWorkspaceScreenPtr> panels_;
  ShellCallWatch callWatch_;
  ShellHeaderView view_;
  CallsPlacement placement_;
  bool callsPlaced_ = false;
  double width_ = 0;
  bool headerSet_ = false;

  VelkiraHeaderBar header_;
  VelkiraNavigationDrawer drawer_;
  VelkiraFooterBar footer_;
  Gtk::Box body_{Gtk::ORIENTATION_HORIZONTAL};
  Gtk::Overlay workspaceLayer_;
  std::unique_ptr<VelkiraWorkspaceContainer> workspaceBox_;
  Gtk::Separator divider_{Gtk::ORIENTATION_VERTICAL};
  Gtk::Box callsColumn_{Gtk::ORIENTATION_VERTICAL};
  std::shared_ptr<Gtk::Widget> callsPanel_;
  std::shared_ptr<Gtk::Widget> callsOverlay_;
  std::shared_ptr<Gtk::Widget> callsBar_;
  std::unique_ptr<VelkiraAppShell> shell_;
  platform::Subscription followActions_;
  sigc::connection keyConnection_;
  sigc::connection keyReleaseConnection_;
  sigc::connection focusConnection_;
  sigc::connection focusOutConnection_;
  std::optional<guint16> actingKey_;  // the held key that fired a shortcut
  LateAnswerKeys lateKeys_;
  std::unique_ptr<AppExitListener> exitListener_;
  VelkiraElementScope scope_;  // last
};

}  // namespace tavrin
