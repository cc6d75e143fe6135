#include "src/features/shortcuts/domain/keyboard_shortcuts_config.h"

#include <stdexcept>
#include <utility>

namespace tavrin {
namespace {

using Field = bool KeyboardShortcutsConfig::*;
const std::pair<const char*, Field> kFields[] = {
    {"dialerDirectTyping", &KeyboardShortcutsConfig::dialerDirectTyping},
    {"answerWithEnter", &KeyboardShortcutsConfig::answerWithEnter},
    {"hangupWithEscape", &KeyboardShortcutsConfig::hangupWithEscape},
    {"toggleMuteWithShortcut", &KeyboardShortcutsConfig::toggleMuteWithShortcut},
    {"navigationShortcuts", &KeyboardShortcutsConfig::navigationShortcuts},
};

}  // namespace

KeyboardShortcutsConfig KeyboardShortcutsConfig::copyWith(const Changes& c) const {
  KeyboardShortcutsConfig next = *this;
  next.dialerDirectTyping = c.dialerDirectTyping.value_or(dialerDirectTyping);
  next.answerWithEnter = c.answerWithEnter.value_or(answerWithEnter);
  next.hangupWithEscape = c.hangupWithEscape.value_or(hangupWithEscape);
  next.toggleMuteWithShortcut = c.toggleMuteWithShortcut.value_or(toggleMuteWithShortcut);
  next.navigationShortcuts = c.navigationShortcuts.value_or(navigationShortcuts);
  return next;
}

VelkiraJson KeyboardShortcutsConfig::toJson() const {
  VelkiraJson json = VelkiraJson::object();
  for (const auto& [key, field] : kFields) json[key] = this->*field;
  return json;
}

KeyboardShortcutsConfig KeyboardShortcutsConfig::fromJson(const VelkiraJson& json) {
  if (!json.is_object()) throw std::invalid_argument("Los atajos guardados no son un objeto");
  KeyboardShortcutsConfig config;
  for (const auto& [key, field] : kFields) {
    auto it = json.find(key);
    if (it == json.end() || it->is_null()) continue;
    if (!it->is_boolean()) {
      throw std::invalid_argument(std::string("El atajo ") + key + " no es verdadero ni falso");
    }
    config.*field = it->get<bool>();
  }
  return config;
}

}  // namespace tavrin
