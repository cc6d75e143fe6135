#include "src/features/account/presentation/password_storage_view.h"

#include "src/features/account/domain/keyring_texts.h"
#include "src/features/account/presentation/accounts_notifier.h"
#include "src/features/account/presentation/keyring_state_notifier.h"
#include "src/features/account/presentation/password_storage.h"
#include "src/features/call/presentation/sip_controller.h"

namespace tavrin {

PasswordStorageView presentPasswordStorage(bool plain, const KeyringState& keyring,
                                           const std::vector<std::string>& titles) {
  PasswordStorageView view;
  view.switchOn = !plain;
  view.lockOpen = plain;
  view.warningShown = plain;
  const std::size_t n = titles.size();
  const std::string names = joinedTitles(titles);
  if (plain) {
    view.subtitle = "No: se guardan sin cifrar en un archivo";
    // Only lines whose passwords the keyring's copy may still bring.
    if (n == 0 || !keyring.copyWaiting || keyring.reach == KeyringReach::absent) return view;
    view.waiting = true;
    view.subtitle += n == 1 ? ". La contraseña de " + names +
                                  " sigue en el llavero del sistema, que no responde todavía: "
                                  "pasa sola al archivo y la línea se registra cuando responda."
                            : ". Las contraseñas de " + std::to_string(n) + " líneas (" + names +
                                  ") siguen en el llavero del sistema, que no responde todavía: "
                                  "pasan solas al archivo y las líneas se registran cuando "
                                  "responda.";
    return view;
  }
  // Not asked yet, or answered.
  if (!keyring.modeKnown || keyring.vaultKnown || keyring.reach == KeyringReach::unknown) {
    view.subtitle = "Sí: cifradas en el llavero (Llavero de macOS, gnome-keyring, Windows)";
    return view;
  }
  view.waiting = true;
  if (keyring.reach == KeyringReach::absent) {
    const std::string start = "Sí, pero no hay llavero del sistema en este escritorio: ";
    if (n == 0) {
      view.subtitle = start + "las contraseñas no se pueden guardar ahí. Apagá este interruptor "
                              "para guardarlas sin cifrar en un archivo.";
    } else {
      view.subtitle = start + (n == 1 ? names + " no tiene" : names + " no tienen") +
                      " dónde guardar su contraseña. Editá " + (n == 1 ? "la línea" : "cada una") +
                      " y elegí \"Guardar sin cifrar\", o apagá este interruptor para guardar las "
                      "contraseñas sin cifrar en un archivo.";
    }
    return view;
  }
  const bool locked = keyring.reach == KeyringReach::refusing;
  const std::string start = locked ? "Sí, pero el llavero del sistema está bloqueado: "
                                   : "Sí, pero el llavero del sistema no responde todavía: ";
  const std::string when = locked ? "cuando lo desbloquees." : "cuando el llavero responda.";
  if (n == 0) {
    view.subtitle = start + "las contraseñas guardadas ahí no se pueden leer por ahora.";
  } else if (n == 1) {
    view.subtitle = start + names +
                    " espera para registrarse. La contraseña no se perdió: se registra sola " +
                    when;
  } else {
    view.subtitle = start + std::to_string(n) + " líneas esperan para registrarse (" + names +
                    "). Las contraseñas no se perdieron: se registran solas " + when;
  }
  return view;
}

PasswordStorageView currentPasswordStorage(platform::state::Container& container) {
  const bool plain = container.read(plainPasswordStorageProvider);
  const KeyringState& keyring = container.read(keyringStateProvider);
  std::vector<std::string> concerned;
  const SipState& sip = container.read(sipControllerProvider);
  for (const SipAccountModel& model : container.read(accountsProvider)) {
    if (lineWait(model, sip.registrationOf(model.id()).status, keyring) != LineKeyringWait::none) {
      concerned.push_back(model.account().title());
    }
  }
  return presentPasswordStorage(plain, keyring, concerned);
}

}  // namespace tavrin
