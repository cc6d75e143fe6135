#pragma once
// One stack of screens, the last entry on top, and whether it is pinned.
// Plain C++: the stack screen shows it, the section panels, the pinned
// stack panels and the side sheets own one each; `shared()` is the
// process-wide stack behind the side sheets. Popped entries are released
// after the current step, so a screen may pop itself from its own button.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/async/listener_list.h"
#include "platform/async/subscription.h"
#include "velkira/src/ui/navigation/velkira_stack_entry.h"

class VelkiraStackController {
 public:
  VelkiraStackController() = default;
  VelkiraStackController(const VelkiraStackController&) = delete;
  VelkiraStackController& operator=(const VelkiraStackController&) = delete;

  // A stack whose root is stackable (its own texts and fit unless given);
  // no haptic, no notification.
  static std::shared_ptr<VelkiraStackController> create(VelkiraStackablePtr root = nullptr,
                                                        VelkiraStackPush args = {},
                                                        bool pinned = false);
  // A stack whose root is a plain widget, with the given texts (fit none
  // unless given).
  static std::shared_ptr<VelkiraStackController> createWithWidget(std::shared_ptr<Gtk::Widget> root,
                                                                  VelkiraStackPush args = {},
                                                                  bool pinned = false);

  // The process-wide stack of the side sheets, made at its first use.
  static const std::shared_ptr<VelkiraStackController>& shared();

  // Selection haptic; a new top entry; notify.
  void push(VelkiraStackablePtr stackable, VelkiraStackPush args = {});
  void pushWidget(std::shared_ptr<Gtk::Widget> screen, VelkiraStackPush args = {});
  // An entry as it is (its widget, owner and texts) with a fresh key: how a
  // stack's screens move to another stack. Haptic; notify.
  void pushEntry(VelkiraStackEntry entry);
  // Fewer than two entries: false and nothing else. Otherwise haptic, the
  // top dropped, notify, true.
  bool pop();
  // Haptic and only the root kept, when there is more than the root.
  void popToRoot();
  // Empties a non-empty stack and notifies.
  void clear();
  // Empties without notifying, then push.
  void clearAndPush(VelkiraStackablePtr stackable);
  // The top entry with new texts (subtitle and actions kept unless given),
  // the same screen, fit and key; notifies. Nothing on an empty stack.
  void updateTop(std::string title, std::optional<std::string> subtitle = std::nullopt,
                 std::optional<VelkiraStackActions> actions = std::nullopt);
  // Replaces the root's screen in place (same key). On an empty stack it
  // appends the root without notifying.
  void updateRootScreen(VelkiraStackablePtr stackable, VelkiraStackPush args = {});
  // Haptic; pinned = value; notify.
  void togglePin(bool value);
  // Without notification (the pane scope and the side sheet's pin button).
  void setPinnedSilently(bool value) { pinned_ = value; }

  bool pinned() const { return pinned_; }
  const VelkiraStackEntry* top() const { return entries_.empty() ? nullptr : &entries_.back(); }
  // The top entry is a form with unsaved changes, which Escape leaves open.
  bool topHasUnsavedChanges() const {
    const VelkiraStackEntry* t = top();
    return t && t->stackable && t->stackable->hasUnsavedChanges();
  }
  bool isEmpty() const { return entries_.empty(); }
  std::size_t depth() const { return entries_.size(); }
  // A copy of the entries, root first.
  std::vector<VelkiraStackEntry> stack() const { return entries_; }
  const std::vector<VelkiraStackEntry>& entries() const { return entries_; }

  [[nodiscard]] platform::Subscription addListener(std::function<void()> listener);

  // A fresh entry for a stackable or a widget, with its key; for the stack
  // itself and the side sheet's pin handler.
  static VelkiraStackEntry makeEntry(VelkiraStackablePtr stackable, const VelkiraStackPush& args);
  static VelkiraStackEntry makeWidgetEntry(std::shared_ptr<Gtk::Widget> screen,
                                           const VelkiraStackPush& args);

 private:
  void notify();
  void retire(std::vector<VelkiraStackEntry> entries);

  std::vector<VelkiraStackEntry> entries_;
  bool pinned_ = false;
  platform::ListenerList<void()> listeners_;
};
