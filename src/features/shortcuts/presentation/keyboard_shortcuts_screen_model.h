#pragma once
// What the keyboard shortcuts screen shows: its groups of switches, each
// with the line that says what the switch does in its current position, and
// which setter a change calls.
#include <string>
#include <vector>

#include "platform/async/task.h"
#include "src/features/shortcuts/data/keyboard_shortcuts_repository.h"

namespace tavrin {

enum class ShortcutSwitch {
  dialerDirectTyping,
  answerWithEnter,
  hangupWithEscape,
  toggleMuteWithShortcut,
  navigationShortcuts
};

struct ShortcutSwitchRow {
  ShortcutSwitch which;
  std::string title;
  std::string subtitle;
  bool on;
  bool operator==(const ShortcutSwitchRow&) const = default;
};

struct ShortcutGroup {
  std::string heading;
  std::vector<ShortcutSwitchRow> rows;
  bool operator==(const ShortcutGroup&) const = default;
};

struct KeyboardShortcutsScreenModel {
  static constexpr const char* kTitle = "Atajos de teclado";
  static constexpr const char* kIntro =
      "Configurá los atajos globales y la interacción con teclado físico para agilizar el uso "
      "diario del softphone.";
  static constexpr const char* kReset = "Restablecer valores predeterminados";
  static constexpr const char* kResetToast = "Atajos restablecidos a los valores por defecto";

  // The three groups, top to bottom.
  static std::vector<ShortcutGroup> groups(const KeyboardShortcutsConfig& config);
  // Calls the switch's setter with the new value.
  static platform::Task<void> set(KeyboardShortcutsNotifier& notifier, ShortcutSwitch which,
                                  bool on);
};

}  // namespace tavrin
