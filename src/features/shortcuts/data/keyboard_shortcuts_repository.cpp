#include "src/features/shortcuts/data/keyboard_shortcuts_repository.h"

#include "velkira/src/storage/velkira_storage.h"

namespace tavrin {

KeyboardShortcutsNotifier::KeyboardShortcutsNotifier()
    : platform::state::Notifier<KeyboardShortcutsConfig>({}) {}

std::shared_ptr<KeyboardShortcutsNotifier> KeyboardShortcutsNotifier::create() {
  auto notifier = std::make_shared<KeyboardShortcutsNotifier>();
  notifier->loading_ = load(notifier);
  return notifier;
}

platform::Task<void> KeyboardShortcutsNotifier::load(
    std::weak_ptr<KeyboardShortcutsNotifier> weak) {
  try {
    const std::optional<VelkiraJson> stored =
        co_await VelkiraStorage::getJson(kKeyboardShortcutsKey);
    auto self = weak.lock();
    if (!self || !self->mounted()) co_return;
    self->loaded_ = true;
    if (!stored) co_return;
    self->setState(KeyboardShortcutsConfig::fromJson(*stored).copyWith(self->changedBeforeLoad_));
  } catch (...) {
    // The switches stay as they are.
  }
}

platform::Task<void> KeyboardShortcutsNotifier::store(KeyboardShortcutsConfig config) {
  try {
    co_await VelkiraStorage::setJson(kKeyboardShortcutsKey, config.toJson());
  } catch (...) {
    // The change stays in memory for this run.
  }
}

platform::Task<void> KeyboardShortcutsNotifier::put(KeyboardShortcutsConfig::Changes changes) {
  if (!loaded_) {
    auto& early = changedBeforeLoad_;
    if (changes.dialerDirectTyping) early.dialerDirectTyping = changes.dialerDirectTyping;
    if (changes.answerWithEnter) early.answerWithEnter = changes.answerWithEnter;
    if (changes.hangupWithEscape) early.hangupWithEscape = changes.hangupWithEscape;
    if (changes.toggleMuteWithShortcut)
      early.toggleMuteWithShortcut = changes.toggleMuteWithShortcut;
    if (changes.navigationShortcuts) early.navigationShortcuts = changes.navigationShortcuts;
  }
  setState(state().copyWith(changes));
  // Writing before the stored object is read would replace it unread; after
  // the load the state holds the operator's changes over the stored switches.
  auto loading = loading_;
  auto self = std::static_pointer_cast<KeyboardShortcutsNotifier>(shared_from_this());
  std::weak_ptr<KeyboardShortcutsNotifier> weak = self;
  self.reset();
  co_await loading;
  auto alive = weak.lock();
  if (!alive) co_return;
  auto storing = store(alive->state());
  alive.reset();
  co_await storing;
}

platform::Task<void> KeyboardShortcutsNotifier::setDialerDirectTyping(bool on) {
  return put({.dialerDirectTyping = on});
}
platform::Task<void> KeyboardShortcutsNotifier::setAnswerWithEnter(bool on) {
  return put({.answerWithEnter = on});
}
platform::Task<void> KeyboardShortcutsNotifier::setHangupWithEscape(bool on) {
  return put({.hangupWithEscape = on});
}
platform::Task<void> KeyboardShortcutsNotifier::setToggleMuteWithShortcut(bool on) {
  return put({.toggleMuteWithShortcut = on});
}
platform::Task<void> KeyboardShortcutsNotifier::setNavigationShortcuts(bool on) {
  return put({.navigationShortcuts = on});
}
platform::Task<void> KeyboardShortcutsNotifier::resetDefaults() {
  return put({true, true, true, true, true});
}

}  // namespace tavrin
