#include "src/features/shortcuts/presentation/keyboard_shortcuts_screen_model.h"

namespace tavrin {
namespace {

const char* yesNo(bool on) {
  return on ? "Sí" : "No";
}

}  // namespace

std::vector<ShortcutGroup> KeyboardShortcutsScreenModel::groups(const KeyboardShortcutsConfig& c) {
  return {
      {"DISCADOR Y MARCADO",
       {{ShortcutSwitch::dialerDirectTyping, "Marcado directo en pantalla",
         c.dialerDirectTyping ? "Sí: números 0-9, *, # y + escriben directamente; Enter llama"
                              : "No: requiere hacer clic en el campo de texto",
         c.dialerDirectTyping}}},
      {"CONTROL DE LLAMADAS",
       {{ShortcutSwitch::answerWithEnter, "Atender con Enter o Espacio", yesNo(c.answerWithEnter),
         c.answerWithEnter},
        {ShortcutSwitch::hangupWithEscape, "Colgar con Escape o Ctrl+H", yesNo(c.hangupWithEscape),
         c.hangupWithEscape},
        {ShortcutSwitch::toggleMuteWithShortcut, "Silenciar micrófono con Ctrl+M",
         yesNo(c.toggleMuteWithShortcut), c.toggleMuteWithShortcut}}},
      {"NAVEGACIÓN",
       {{ShortcutSwitch::navigationShortcuts, "Cambiar pestañas con Ctrl+1 al Ctrl+5",
         c.navigationShortcuts ? "Sí: 1: Líneas, 2: Teclado, 3: Agenda, 4: Llamadas, 5: Ajustes"
                               : "No",
         c.navigationShortcuts}}},
  };
}

platform::Task<void> KeyboardShortcutsScreenModel::set(KeyboardShortcutsNotifier& notifier,
                                                       ShortcutSwitch which, bool on) {
  switch (which) {
    case ShortcutSwitch::dialerDirectTyping:
      return notifier.setDialerDirectTyping(on);
    case ShortcutSwitch::answerWithEnter:
      return notifier.setAnswerWithEnter(on);
    case ShortcutSwitch::hangupWithEscape:
      return notifier.setHangupWithEscape(on);
    case ShortcutSwitch::toggleMuteWithShortcut:
      return notifier.setToggleMuteWithShortcut(on);
    case ShortcutSwitch::navigationShortcuts:
      break;
  }
  return notifier.setNavigationShortcuts(on);
}

}  // namespace tavrin
