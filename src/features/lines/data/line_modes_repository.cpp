#include "src/features/lines/data/line_modes_repository.h"

#include <utility>

#include "velkira/src/storage/velkira_storage.h"

namespace tavrin {

// ---- Modes ----

LineModesNotifier::LineModesNotifier() : platform::state::Notifier<OrderedMap<LineMode>>({}) {}

std::shared_ptr<LineModesNotifier> LineModesNotifier::create() {
  auto notifier = std::make_shared<LineModesNotifier>();
  platform::detach(load(notifier));
  return notifier;
}

platform::Task<void> LineModesNotifier::load(std::weak_ptr<LineModesNotifier> weak) {
  try {
    const std::optional<VelkiraJson> stored = co_await VelkiraStorage::getJson(kLineModesKey);
    auto self = weak.lock();
    if (!stored || !self || !self->mounted() || self->changed_ || !self->state().empty()) {
      co_return;
    }
    OrderedMap<LineMode> loaded;
    for (const auto& [lineId, value] : stored->items()) {
      if (!value.is_string()) continue;
      if (auto mode = lineModeNamed(value.get<std::string>())) loaded[lineId] = *mode;
    }
    self->setState(std::move(loaded));
  } catch (...) {
    // The modes stay as they are.
  }
}

platform::Task<void> LineModesNotifier::set(std::string lineId, LineMode mode) {
  changed_ = true;
  OrderedMap<LineMode> next = state();
  if (mode == LineMode::normal) {
    next.erase(lineId);
  } else {
    next[lineId] = mode;
  }
  VelkiraJson stored = VelkiraJson::object();
  for (const auto& [id, value] : next) stored[id] = nameOf(value);
  setState(std::move(next));
  try {
    co_await VelkiraStorage::setJson(kLineModesKey, std::move(stored));
  } catch (...) {
    // The change stays in memory for this run.
  }
}

// ---- Visible actions ----

VisibleLineActionsNotifier::VisibleLineActionsNotifier()
    : platform::state::Notifier<LineActionSet>(defaults()) {}

LineActionSet VisibleLineActionsNotifier::defaults() {
  return {LineAction::call, LineAction::doNotDisturb, LineAction::answeringMachine,
          LineAction::audioProfile};
}

std::shared_ptr<VisibleLineActionsNotifier> VisibleLineActionsNotifier::create() {
  auto notifier = std::make_shared<VisibleLineActionsNotifier>();
  platform::detach(load(notifier));
  return notifier;
}

platform::Task<void> VisibleLineActionsNotifier::load(
    std::weak_ptr<VisibleLineActionsNotifier> weak) {
  try {
    const std::optional<VelkiraJson> stored = co_await VelkiraStorage::getJson(kLineActionsKey);
    auto self = weak.lock();
    if (!stored || !self || !self->mounted()) co_return;
    auto visible = stored->find("visible");
    if (visible == stored->end() || !visible->is_array()) co_return;
    LineActionSet loaded;
    for (const auto& name : *visible) {
      if (!name.is_string()) continue;
      if (auto action = lineActionNamed(name.get<std::string>())) loaded.insert(*action);
    }
    self->setState(std::move(loaded));
  } catch (...) {
    // The actions stay as they are.
  }
}

platform::Task<void> VisibleLineActionsNotifier::setVisible(LineAction action, bool visible) {
  LineActionSet next = state();
  if (visible) {
    next.insert(action);
  } else {
    next.erase(action);
  }
  VelkiraJson names = VelkiraJson::array();
  for (LineAction a : next) names.push_back(nameOf(a));
  VelkiraJson stored = VelkiraJson::object();
  stored["visible"] = std::move(names);
  setState(std::move(next));
  try {
    co_await VelkiraStorage::setJson(kLineActionsKey, std::move(stored));
  } catch (...) {
    // The change stays in memory for this run.
  }
}

// ---- One call at a time ----

AutoAnswerOneAtATimeNotifier::AutoAnswerOneAtATimeNotifier()
    : platform::state::Notifier<bool>(false) {}

std::shared_ptr<AutoAnswerOneAtATimeNotifier> AutoAnswerOneAtATimeNotifier::create() {
  auto notifier = std::make_shared<AutoAnswerOneAtATimeNotifier>();
  platform::detach(load(notifier));
  return notifier;
}

platform::Task<void> AutoAnswerOneAtATimeNotifier::load(
    std::weak_ptr<AutoAnswerOneAtATimeNotifier> weak) {
  try {
    const std::optional<VelkiraJson> stored = co_await VelkiraStorage::getJson(kAutoOneAtATimeKey);
    auto self = weak.lock();
    if (!stored || !self || !self->mounted()) co_return;
    auto enabled = stored->find("enabled");
    if (enabled == stored->end() || !enabled->is_boolean()) co_return;
    self->setState(enabled->get<bool>());
  } catch (...) {
    // The switch stays as it is.
  }
}

platform::Task<void> AutoAnswerOneAtATimeNotifier::set(bool enabled) {
  setState(enabled);
  VelkiraJson stored = VelkiraJson::object();
  stored["enabled"] = enabled;
  try {
    co_await VelkiraStorage::setJson(kAutoOneAtATimeKey, std::move(stored));
  } catch (...) {
    // The change stays in memory for this run.
  }
}

// ---- The mode of a line ----

LineMode effectiveLineMode(const OrderedMap<LineMode>& stored, const std::string& lineId,
                           const AutoAnswerConfig& config, bool hasGreeting) {
  auto it = stored.find(lineId);
  if (it != stored.end() && it->second != LineMode::normal) return it->second;
  if (config.enabled && hasGreeting) return LineMode::answeringMachine;
  return LineMode::normal;
}

platform::Task<bool> setLineMode(platform::state::Container& container, std::string lineId,
                                 LineMode mode) {
  const bool machine = mode == LineMode::answeringMachine;
  if (machine && !container.read(lineGreetingProvider(lineId))) co_return false;

  auto modes = container.notifier(lineModesProvider).set(lineId, machine ? LineMode::normal : mode);
  co_await modes;

  // The container may have gone while the write was awaited (the program ends).
  if (container.disposed()) co_return true;
  auto& machines = container.notifier(autoAnswerProvider);
  const AutoAnswerConfig config = machines.of(lineId);
  if (config.enabled != machine) {
    auto save = machines.save(lineId, config.copyWith({.enabled = machine}));
    co_await save;
  }
  co_return true;
}

}  // namespace tavrin
