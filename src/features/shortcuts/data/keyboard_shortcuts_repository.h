#pragma once
// The keyboard shortcut switches, stored under "tavrin_keyboard_shortcuts" as
// the record's JSON object, rewritten whole on every change. The holder
// starts with every switch on and loads the stored object once; a failed or
// malformed load leaves the state as it was. A switch the operator changed
// before the load ended keeps the operator's value; the others take the
// stored ones, and the merged object is stored again.
#include <memory>

#include "platform/async/task.h"
#include "platform/state/container.h"
#include "src/features/shortcuts/domain/keyboard_shortcuts_config.h"

namespace tavrin {

inline constexpr const char* kKeyboardShortcutsKey = "tavrin_keyboard_shortcuts";

class KeyboardShortcutsNotifier : public platform::state::Notifier<KeyboardShortcutsConfig> {
 public:
  KeyboardShortcutsNotifier();
  static std::shared_ptr<KeyboardShortcutsNotifier> create();

  // Each changes the state at once; the task ends when the write has. Never fail.
  platform::Task<void> setDialerDirectTyping(bool on);
  platform::Task<void> setAnswerWithEnter(bool on);
  platform::Task<void> setHangupWithEscape(bool on);
  platform::Task<void> setToggleMuteWithShortcut(bool on);
  platform::Task<void> setNavigationShortcuts(bool on);
  platform::Task<void> resetDefaults();

 private:
  platform::Task<void> put(KeyboardShortcutsConfig::Changes changes);
  static platform::Task<void> store(KeyboardShortcutsConfig config);
  static platform::Task<void> load(std::weak_ptr<KeyboardShortcutsNotifier> weak);
  // What the operator changed before the load ended.
  KeyboardShortcutsConfig::Changes changedBeforeLoad_{};
  bool loaded_ = false;
  platform::Task<void> loading_ = platform::Task<void>::ready();
};

inline const platform::state::NotifierProvider<KeyboardShortcutsNotifier> keyboardShortcutsProvider{
    "keyboardShortcutsProvider",
    [](platform::state::Ref&) { return KeyboardShortcutsNotifier::create(); }};

}  // namespace tavrin
