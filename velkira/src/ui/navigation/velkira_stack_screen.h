#pragma once
// Shows one stack: a header (back or close, title and subtitle, the top
// entry's actions, the pin toggle, the close button) above the entries, of
// which only the top is shown; the ones below keep their widgets and state
// while covered. Escape and Alt+Left pop (closing at the root when there is
// something to close; Escape leaves a form with unsaved changes open); a fast swipe
// to the right pops too. A new top fades in and slides from 8 % of its width.
//
// The entries' widgets stand in this screen only while it is in a window: a
// stack screen that leaves its window lets them go, so the same stack shown
// somewhere else (pinned, or reopened as a side sheet) takes the same widgets.
//
// A screen stacked over another remembers the control of the one below that
// held the focus (the row's "Editar", the list's "Agregar"): when it is
// popped (back, Escape, a form saved), that control takes the focus again
// while it is still there.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/gesturedrag.h>
#include <gtkmm/label.h>
#include <gtkmm/stack.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "velkira/src/ui/navigation/velkira_stack_controller.h"
#include "velkira/src/ui/navigation/velkira_stack_entry_view.h"
#include "velkira/src/ui/theme/velkira_color.h"
#include "velkira/src/ui/widgets/velkira_icon_view.h"
#include "velkira/src/ui/widgets/velkira_icons.h"
#include "velkira/src/ui/widgets/velkira_focus_return.h"
#include "velkira/src/ui/workspace/velkira_workspace_screen.h"

struct VelkiraStackScreenOptions {
  // Fallbacks for the top entry's texts.
  std::optional<std::string> title;
  std::optional<std::string> subtitle;
  bool pinned = false;
  std::function<void(bool)> onTogglePin;  // takes the new pinned value
  std::optional<bool> showPin;
  std::function<void()> onClose;
  // Whether onClose has anything to close now (a section's root in an
  // unsplit workspace has not); none: it always has.
  std::function<bool()> canClose;
  std::optional<VelkiraColor> backgroundColor;
  std::optional<VelkiraIcon> leadingIcon;
  // At depth 1 the leading icon only marks the screen (a section's root
  // with nothing to close): shown as an icon, not as a button.
  bool leadingIsMark = false;
  std::optional<bool> showClose;
};

class VelkiraStackScreen : public Gtk::Box, public VelkiraWorkspaceScreen {
 public:
  static constexpr const char* kBackTooltip = "Volver (Alt+←)";
  static constexpr const char* kCloseTooltip = "Cerrar (Esc)";
  static constexpr const char* kClosePanelTooltip = "Cerrar panel (Esc)";
  static constexpr const char* kPinTooltip = "Fijar en espacio de trabajo";
  static constexpr const char* kUnpinTooltip = "Desfijar de espacio de trabajo";
  static constexpr double kSwipeVelocity = 300;
  static constexpr int kEntryAnimationMs = 200;

  explicit VelkiraStackScreen(std::shared_ptr<VelkiraStackController> controller,
                              VelkiraStackScreenOptions options = {});
  ~VelkiraStackScreen() override;

  const std::shared_ptr<VelkiraStackController>& controller() const { return controller_; }
  const VelkiraStackScreenOptions& options() const { return options_; }
  void setOptions(VelkiraStackScreenOptions options);
  void setLeadingIcon(std::optional<VelkiraIcon> icon);
  void setShowClose(std::optional<bool> showClose);

  // The pop action: pops, or closes at the root.
  void popAction();
  // The close action: onClose, else the pane's closePane, else the side
  // sheet's close, else the workspace's closeScreen.
  void closeAction();
  // Whether the close action would close something now. When it would not,
  // Escape at the root is left to whatever is around the stack (the
  // program's own shortcuts).
  bool canClose();
  // The pinned state the header shows.
  bool pinnedState() const;
  // Lets every entry's widget go (for a move of the stack elsewhere).
  void releaseEntries();
  // Re-reads the stack, the workspace and the side sheet around it.
  void refresh();

  bool isStackScreen() const override { return true; }
  const void* workspaceIdentity() const override { return controller_.get(); }
  void workspaceScopeChanged() override { refresh(); }

  Gtk::Button& leadingButton() { return leading_; }
  Gtk::Button& pinButton() { return pin_; }
  Gtk::Button& closeButton() { return close_; }
  Gtk::Label& titleLabel() { return title_; }
  Gtk::Label& subtitleLabel() { return subtitle_; }
  Gtk::Box& header() { return header_; }
  // The view of the entry with this key, or none.
  VelkiraStackEntryView* entryView(std::uint64_t key) const;
  double headerHeight() const { return headerHeight_; }

 protected:
  bool on_key_press_event(GdkEventKey* event) override;
  bool on_focus(Gtk::DirectionType direction) override;
  void on_hierarchy_changed(Gtk::Widget* previousToplevel) override;
  void on_size_allocate(Gtk::Allocation& allocation) override;
  void on_map() override;

 private:
  void syncEntries();
  void syncHeader();
  bool anchored() const;

  std::shared_ptr<VelkiraStackController> controller_;
  VelkiraStackScreenOptions options_;
  Gtk::Box header_;
  Gtk::Button leading_;
  VelkiraIconView leadingIcon_;
  Gtk::Box leadingMark_;
  VelkiraIconView leadingMarkIcon_;
  Gtk::Box texts_;
  Gtk::Label title_;
  Gtk::Label subtitle_;
  Gtk::Box actions_;
  Gtk::Button pin_;
  VelkiraIconView pinIcon_;
  Gtk::Button close_;
  VelkiraIconView closeIcon_;
  Gtk::Stack body_;
  std::map<std::uint64_t, std::unique_ptr<VelkiraStackEntryView>> views_;
  // Per covered entry, the control of it that held the focus when the next
  // screen was stacked over it.
  std::map<std::uint64_t, VelkiraFocusReturn> openers_;
  std::optional<std::uint64_t> topKey_;
  std::vector<std::shared_ptr<Gtk::Widget>> shownActions_;
  Glib::RefPtr<Gtk::Gesture> swipe_;
  double headerHeight_ = 0;
  double metricsWidth_ = -1;
  double metricsHeight_ = -1;
  sigc::connection pendingRefresh_;
  bool focusedOnce_ = false;
  platform::Subscription subscription_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};
