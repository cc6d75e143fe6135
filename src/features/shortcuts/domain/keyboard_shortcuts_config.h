#pragma once
// The five switches of the keyboard shortcuts; each is on unless the
// operator turned it off. A switch that is off leaves its keys to the
// focused control.
#include <optional>
#include <string>

#include "velkira/src/config/config_json.h"

namespace tavrin {

struct KeyboardShortcutsConfig {
  struct Changes {
    std::optional<bool> dialerDirectTyping{};
    std::optional<bool> answerWithEnter{};
    std::optional<bool> hangupWithEscape{};
    std::optional<bool> toggleMuteWithShortcut{};
    std::optional<bool> navigationShortcuts{};
  };

  bool dialerDirectTyping = true;      // digits typed anywhere go to the dialer
  bool answerWithEnter = true;         // Enter, keypad Enter, Space
  bool hangupWithEscape = true;        // Escape, Ctrl+H, Meta+Shift+H
  bool toggleMuteWithShortcut = true;  // Ctrl+M, Meta+Shift+M
  bool navigationShortcuts = true;     // Ctrl/Meta + 1 to 5

  KeyboardShortcutsConfig copyWith(const Changes& changes) const;
  // The five keys in this order.
  VelkiraJson toJson() const;
  // A missing key or null is true; a value of another type throws
  // std::invalid_argument (the caller keeps what it had).
  static KeyboardShortcutsConfig fromJson(const VelkiraJson& json);

  bool operator==(const KeyboardShortcutsConfig&) const = default;
};

}  // namespace tavrin
