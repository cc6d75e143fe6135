#pragma once
// One screen of a stack: the widget shown with its header texts, actions,
// fit and identity key. The key stays when the entry is replaced in place
// (updateTop, updateRootScreen), so the widget keeps its state.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "velkira/src/ui/navigation/velkira_stackable.h"

struct VelkiraStackEntry {
  Gtk::Widget* screen = nullptr;  // kept alive by owner
  std::shared_ptr<void> owner;    // the stackable or the widget
  std::optional<std::string> title;
  std::optional<std::string> subtitle;
  std::optional<VelkiraStackActions> actions;
  VelkiraOverflowBehavior overflowBehavior = VelkiraOverflowBehavior::none;
  std::uint64_t key = 0;
  // The stackable this entry was pushed from, when it was one.
  VelkiraStackablePtr stackable;
};

// The optional arguments of a push: each one not given comes from the
// stackable (or is none for a plain widget).
struct VelkiraStackPush {
  std::optional<std::string> title;
  std::optional<std::string> subtitle;
  std::optional<VelkiraStackActions> actions;
  std::optional<VelkiraOverflowBehavior> overflowBehavior;
};
