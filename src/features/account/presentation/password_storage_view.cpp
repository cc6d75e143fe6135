#include "src/features/account/presentation/password_storage_view.h"

#include "src/features/account/presentation/accounts_notifier.h"
#include "src/features/account/presentation/keyring_wait.h"
#include "src/features/account/presentation/password_storage.h"
#include "src/features/call/presentation/sip_controller.h"

namespace tavrin {

PasswordStorageView presentPasswordStorage(bool plain, bool keyringSilent,
                                           const std::vector<std::string>& waitingTitles) {
  PasswordStorageView view;
  view.switchOn = !plain;
  view.lockOpen = plain;
  view.warningShown = plain;
  if (plain) {
    view.subtitle = "No: se guardan sin cifrar en un archivo";
    return view;
  }
  if (!keyringSilent) {
    view.subtitle = "Sí: cifradas en el llavero (Llavero de macOS, gnome-keyring, Windows)";
    return view;
  }
  view.waiting = true;
  const std::string start = "Sí, pero el llavero del sistema no responde todavía: ";
  if (waitingTitles.empty()) {
    view.subtitle = start + "las contraseñas guardadas ahí no se pueden leer por ahora.";
  } else if (waitingTitles.size() == 1) {
    view.subtitle = start + waitingTitles.front() +
                    " espera para registrarse. La contraseña no se perdió: se registra sola "
                    "cuando el llavero responda.";
  } else {
    std::string names;
    for (const std::string& title : waitingTitles) names += (names.empty() ? "" : ", ") + title;
    view.subtitle = start + std::to_string(waitingTitles.size()) +
                    " líneas esperan para registrarse (" + names +
                    "). Las contraseñas no se perdieron: se registran solas cuando el llavero "
                    "responda.";
  }
  return view;
}

PasswordStorageView currentPasswordStorage(platform::state::Container& container) {
  const bool plain = container.read(plainPasswordStorageProvider);
  const bool silent = container.read(keyringWaitProvider);
  std::vector<std::string> waiting;
  if (silent) {
    const SipState& sip = container.read(sipControllerProvider);
    for (const SipAccountModel& model : container.read(accountsProvider)) {
      if (waitsForKeyring(model, sip.registrationOf(model.id()).status, silent)) {
        waiting.push_back(model.account().title());
      }
    }
  }
  return presentPasswordStorage(plain, silent, waiting);
}

}  // namespace tavrin
