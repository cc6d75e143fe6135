#pragma once
// The stored per-line settings around the line modes: the mode of each line
// ("tavrin_line_modes"), the line actions the rows show ("tavrin_line_actions")
// and the switch that lets automation take one call at a time
// ("tavrin_auto_one_at_a_time"); lineModeProvider, the mode a line is in once
// the answering machine counts; and setLineMode, the one way screens change a
// line's mode.
//
// Each holder loads its key once, when it is created, and nothing waits for the
// load; a missing key, a malformed value or a storage error leaves the built-in
// default. Every change rewrites the whole key; write errors are swallowed and
// the change stays in memory.
//
// - Modes: the load keeps the entries whose value names a mode. A set made
//   before the load finished wins: the stored value is then not loaded at all.
// - Actions: the load keeps the names of actions, in order; an empty list hides
//   every action.
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/async/task.h"
#include "platform/state/container.h"
#include "src/features/autoanswer/data/auto_answer_repository.h"
#include "src/features/lines/domain/line_mode.h"
#include "tavrin_sip/src/ordered_map.h"

namespace tavrin {

inline constexpr const char* kLineModesKey = "tavrin_line_modes";
inline constexpr const char* kLineActionsKey = "tavrin_line_actions";
inline constexpr const char* kAutoOneAtATimeKey = "tavrin_auto_one_at_a_time";

// Line id -> stored mode; a line without an entry is normal.
class LineModesNotifier : public platform::state::Notifier<OrderedMap<LineMode>> {
 public:
  LineModesNotifier();
  // A holder whose load has started.
  static std::shared_ptr<LineModesNotifier> create();

  // normal forgets the line, any other mode is kept; the state changes at once,
  // the task completes when the write has finished. Never fails.
  platform::Task<void> set(std::string lineId, LineMode mode);

 private:
  static platform::Task<void> load(std::weak_ptr<LineModesNotifier> weak);
  bool changed_ = false;  // a set happened: the stored value must not replace it
};

inline const platform::state::NotifierProvider<LineModesNotifier> lineModesProvider{
    "lineModesProvider", [](platform::state::Ref&) { return LineModesNotifier::create(); }};

// The actions a row shows, in the order they were made visible: a newly shown
// action goes last and the stored list keeps that order (it also goes into
// backups), while the rows place their buttons in the actions' own order.
class LineActionSet {
 public:
  using value_type = LineAction;
  using const_iterator = std::vector<LineAction>::const_iterator;
  using iterator = const_iterator;

  LineActionSet() = default;
  LineActionSet(std::initializer_list<LineAction> actions) {
    for (LineAction a : actions) insert(a);
  }

  // Appends the action unless it is there already; false when it was.
  bool insert(LineAction action) {
    if (contains(action)) return false;
    actions_.push_back(action);
    return true;
  }
  // Removes the action; false when it was not there.
  bool erase(LineAction action) {
    for (auto it = actions_.begin(); it != actions_.end(); ++it) {
      if (*it == action) {
        actions_.erase(it);
        return true;
      }
    }
    return false;
  }
  bool contains(LineAction action) const {
    for (LineAction a : actions_) {
      if (a == action) return true;
    }
    return false;
  }
  std::size_t count(LineAction action) const { return contains(action) ? 1 : 0; }
  bool empty() const { return actions_.empty(); }
  std::size_t size() const { return actions_.size(); }
  const_iterator begin() const { return actions_.begin(); }
  const_iterator end() const { return actions_.end(); }
  bool operator==(const LineActionSet&) const = default;

 private:
  std::vector<LineAction> actions_;
};

// The actions a line row shows; stored as {"visible": [names]}.
class VisibleLineActionsNotifier : public platform::state::Notifier<LineActionSet> {
 public:
  VisibleLineActionsNotifier();
  static std::shared_ptr<VisibleLineActionsNotifier> create();

  // Shows or hides the action; the state changes at once. Never fails.
  platform::Task<void> setVisible(LineAction action, bool visible);

  // call, doNotDisturb, answeringMachine and audioProfile.
  static LineActionSet defaults();

 private:
  static platform::Task<void> load(std::weak_ptr<VisibleLineActionsNotifier> weak);
};

inline const platform::state::NotifierProvider<VisibleLineActionsNotifier>
    visibleLineActionsProvider{"visibleLineActionsProvider", [](platform::state::Ref&) {
                                 return VisibleLineActionsNotifier::create();
                               }};

// Whether automation (line modes, answering machine) takes a call only while no
// other call is in progress; stored as {"enabled": bool}.
class AutoAnswerOneAtATimeNotifier : public platform::state::Notifier<bool> {
 public:
  AutoAnswerOneAtATimeNotifier();
  static std::shared_ptr<AutoAnswerOneAtATimeNotifier> create();

  platform::Task<void> set(bool enabled);

 private:
  static platform::Task<void> load(std::weak_ptr<AutoAnswerOneAtATimeNotifier> weak);
};

inline const platform::state::NotifierProvider<AutoAnswerOneAtATimeNotifier>
    autoAnswerOneAtATimeProvider{"autoAnswerOneAtATimeProvider", [](platform::state::Ref&) {
                                   return AutoAnswerOneAtATimeNotifier::create();
                                 }};

// The line's mode: its stored mode when it has one other than normal; else the
// answering machine when the line's machine is on and the line has a greeting;
// else normal.
LineMode effectiveLineMode(const OrderedMap<LineMode>& stored, const std::string& lineId,
                           const AutoAnswerConfig& config, bool hasGreeting);

inline const platform::state::Family<platform::state::Provider<LineMode>, std::string>
    lineModeProvider{"lineModeProvider", [](platform::state::Ref& ref, const std::string& lineId) {
                       const auto& stored = ref.watch(lineModesProvider);
                       ref.watch(autoAnswerProvider);
                       const bool hasGreeting = ref.watch(lineGreetingProvider(lineId)).has_value();
                       return effectiveLineMode(stored, lineId,
                                                ref.notifier(autoAnswerProvider).of(lineId),
                                                hasGreeting);
                     }};

// Changes the line's mode. The answering machine needs a greeting: without one,
// false and nothing changes. Choosing the answering machine clears the stored
// mode and switches the line's machine on; any other mode is stored and switches
// the machine off. True otherwise.
platform::Task<bool> setLineMode(platform::state::Container& container, std::string lineId,
                                 LineMode mode);

}  // namespace tavrin
