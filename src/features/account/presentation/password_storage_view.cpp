/*
 * Turns the storage mode, the keyring's state and the titles of the affected lines into the
 * switch, icon and subtitle to show. currentPasswordStorage() collects these inputs from the
 * container, and presentPasswordStorage() picks the text from them alone. Its branches run from
 * the plain file through a keyring already read to one not yet read, and each relies on those
 * before it having returned.
 */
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
    // Reached with a copy still in the keyring and at least one line that needs it. A stopped
    // keyring and the other reaches differ in two phrases: "que no está en marcha" goes with
    // "arranque", "que no responde todavía" with "responda".
    view.waiting = true;
    const bool stopped = keyring.reach == KeyringReach::stopped;
    const std::string how = stopped ? "que no está en marcha: " : "que no responde todavía: ";
    const std::string when = stopped ? "arranque." : "responda.";
    // With names reading Oficina and a stopped keyring this appends ". La contraseña de Oficina
    // sigue en el llavero del sistema, que no está en marcha: pasa sola al archivo y la línea se
    // registra cuando arranque."
    view.subtitle += n == 1 ? ". La contraseña de " + names + " sigue en el llavero del sistema, " +
                                  how + "pasa sola al archivo y la línea se registra cuando " + when
                            : ". Las contraseñas de " + std::to_string(n) + " líneas (" + names +
                                  ") siguen en el llavero del sistema, " + how +
                                  "pasan solas al archivo y las líneas se registran cuando " + when;
    return view;
  }
  // Read, and the keyring gone (or silent) since: the passwords at hand stay
  // in use; a change waits for it.
  if (keyring.modeKnown && keyring.vaultKnown &&
      (keyring.reach == KeyringReach::stopped || keyring.reach == KeyringReach::silent)) {
    // vaultKnown parts this case from the stopped and silent ones below: the passwords were read,
    // so no line is named as waiting to register.
    view.waiting = true;
    view.subtitle = std::string(keyring.reach == KeyringReach::stopped
                                    ? "Sí, pero el llavero del sistema dejó de estar en marcha: "
                                    : "Sí, pero el llavero del sistema dejó de responder: ") +
                    "las contraseñas ya leídas siguen en uso. Para guardar cambios, esperá a que "
                    "vuelva o elegí \"Guardar sin cifrar\".";
    return view;
  }
  // Not asked yet, or answered.
  if (!keyring.modeKnown || keyring.vaultKnown || keyring.reach == KeyringReach::unknown) {
    // A known vault ends here for any reach but the two taken out above. An unknown mode or reach
    // ends here as well, so that no trouble is announced before there is an answer.
    view.subtitle = "Sí: cifradas en el llavero (Llavero de macOS, gnome-keyring, Windows)";
    return view;
  }
  if (keyring.reach == KeyringReach::stopped) {
    const std::string start = "Sí, pero el llavero del sistema no está en marcha todavía: ";
    if (n == 0) {
      view.subtitle = start + "las contraseñas guardadas ahí llegan cuando arranque.";
    } else {
      // The short conditionals bend one sentence to number: one line gives "espera" and "Se
      // registra sola", two give "2 líneas esperan" and "Se registran solas", with the names in
      // brackets.
      view.subtitle = start + (n == 1 ? names + " espera" : std::to_string(n) + " líneas esperan") +
                      " para registrarse" + (n == 1 ? "" : " (" + names + ")") + ". Se registra" +
                      (n == 1 ? "" : "n") + " sola" + (n == 1 ? "" : "s") +
                      " cuando arranque, sin volver a cargar las contraseñas; o editá " +
                      (n == 1 ? "la línea" : "cada una") + " y elegí \"Guardar sin cifrar\".";
    }
    return view;
  }
  view.waiting = true;
  // There is no keyring to start or unlock, so these texts promise no later registration and point
  // to the plain file instead.
  if (keyring.reach == KeyringReach::absent) {
    const std::string start = "Sí, pero no hay llavero del sistema en este escritorio: ";
    if (n == 0) {
      view.subtitle = start +
                      "las contraseñas no se pueden guardar ahí. Apagá este interruptor "
                      "para guardarlas sin cifrar en un archivo.";
    } else {
      view.subtitle = start + (n == 1 ? names + " no tiene" : names + " no tienen") +
                      " dónde guardar su contraseña. Editá " + (n == 1 ? "la línea" : "cada una") +
                      " y elegí \"Guardar sin cifrar\", o apagá este interruptor para guardar las "
                      "contraseñas sin cifrar en un archivo.";
    }
    return view;
  }
  // Absent and stopped have returned by now. A refusing keyring is told as locked, and whatever
  // reach is left as not answering yet.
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
    // Keeps the order of the accounts and takes just the lines that lineWait() ties to the
    // keyring; when none is, the wordings for n == 0 apply.
    if (lineWait(model, sip.registrationOf(model.id()).status, keyring) != LineKeyringWait::none) {
      concerned.push_back(model.account().title());
    }
  }
  return presentPasswordStorage(plain, keyring, concerned);
}

}  // namespace tavrin
