/*
 * Chooses the Spanish sentences for the operator when the system keyring keeps a password out of
 * reach. keyringRefusal words an operation that was not carried out, by operation and reach;
 * lineKeyringTexts and passwordFieldKeyringNote word the situation of one line from the
 * LineKeyringWait that lineKeyringWait computes; joinedTitles builds a comma-separated list. They
 * share no state and can be called in any order, but the two functions over LineKeyringWait have
 * to agree on what they promise.
 */
#include "src/features/account/domain/keyring_texts.h"

namespace tavrin {

std::string keyringRefusal(VaultOperation operation, KeyringReach reach) {
  // Three reaches have wording of their own. Any other, such as silent, sets none of these flags
  // and falls through to the last return of its case, which says that the keyring does not
  // respond.
  const bool absent = reach == KeyringReach::absent;
  const bool locked = reach == KeyringReach::refusing;
  const bool stopped = reach == KeyringReach::stopped;
  switch (operation) {
    // The texts state as a fact that the account was not saved, so they fit only a save that was
    // given up, not one that went through in part.
    case VaultOperation::save:
      if (stopped) {
        return "El llavero del sistema no está en marcha: no se guardó la cuenta. Esperá a que "
               "arranque y volvé a guardar, o guardá las contraseñas sin cifrar en un archivo de "
               "esta computadora; las contraseñas guardadas no se perdieron.";
      }
      // With no keyring there is nothing to wait for or unlock, so the advice is the unencrypted
      // file. Unlike the other save texts, this one does not say that stored passwords are intact.
      if (absent) {
        return "No hay llavero del sistema en este escritorio: no se guardó la cuenta. Podés "
               "guardar las contraseñas sin cifrar en un archivo de esta computadora.";
      }
      if (locked) {
        return "El llavero del sistema está bloqueado: no se guardó la cuenta. Desbloquealo y "
               "volvé a guardar; las contraseñas guardadas no se perdieron.";
      }
      return "El llavero del sistema no responde: no se guardó la cuenta. Esperá a que arranque "
             "y volvé a guardar; las contraseñas guardadas no se perdieron.";
    case VaultOperation::removal:
      if (stopped) {
        return "El llavero del sistema no está en marcha: no se borró la cuenta. Esperá a que "
               "arranque y volvé a probar.";
      }
      // Retrying alone cannot help here, so the text sends the operator to move the passwords to a
      // file first. It quotes a menu path literally; renaming that entry calls for the same change
      // here.
      if (absent) {
        return "No hay llavero del sistema en este escritorio: no se borró la cuenta. Pasá las "
               "contraseñas a un archivo (Ajustes → Contraseñas SIP) y volvé a probar.";
      }
      if (locked) {
        return "El llavero del sistema está bloqueado: no se borró la cuenta. Desbloquealo y "
               "volvé a probar.";
      }
      return "El llavero del sistema no responde: no se borró la cuenta. Esperá a que arranque y "
             "volvé a probar.";
    case VaultOperation::switchToKeyring:
      if (stopped) {
        return "El llavero del sistema no está en marcha: no se cambió dónde se guardan las "
               "contraseñas. Esperá a que arranque y volvé a probar.";
      }
      // The keyring is the target of this switch, so its absence leaves no alternative to offer.
      if (absent) {
        return "No hay llavero del sistema en este escritorio: no se cambió dónde se guardan las "
               "contraseñas.";
      }
      if (locked) {
        return "El llavero del sistema está bloqueado: no se cambió dónde se guardan las "
               "contraseñas. Desbloquealo y volvé a probar.";
      }
      return "El llavero del sistema no responde: no se cambió dónde se guardan las contraseñas. "
             "Esperá a que arranque y volvé a probar.";
    // Exporting needs to read the passwords, so each text here also offers an export without them,
    // which does not depend on the keyring.
    case VaultOperation::exportPasswords:
      if (stopped) {
        return "El llavero del sistema no está en marcha: no se pueden leer las contraseñas y no "
               "se exportó nada. Esperá a que arranque y volvé a exportar, o exportá sin las "
               "contraseñas.";
      }
      if (absent) {
        return "No hay llavero del sistema en este escritorio: no hay contraseñas guardadas ahí y "
               "no se exportó nada. Exportá sin las contraseñas, o cargalas con \"Guardar sin "
               "cifrar\" y volvé a exportar.";
      }
      if (locked) {
        return "El llavero del sistema está bloqueado: no se pueden leer las contraseñas y no se "
               "exportó nada. Desbloquealo y volvé a exportar, o exportá sin las contraseñas.";
      }
      return "El llavero del sistema no responde: no se pueden leer las contraseñas y no se "
             "exportó nada. Esperá a que arranque y volvé a exportar, o exportá sin las "
             "contraseñas.";
  }
  // Reached only with a value that has no case above; the caller then gets an empty text.
  return {};
}

// The four texts fill LineKeyringTexts by position, and each wait except none keeps the same
// order: the first opens with "Sin registrar", the third with "Inactiva", and the second and
// fourth explain the wait or say what to do. Keep that order when editing or adding a case.
LineKeyringTexts lineKeyringTexts(LineKeyringWait wait) {
  switch (wait) {
    case LineKeyringWait::none:
      return {};
    // For example, modeKnown true, plain false, vaultKnown false and reach silent give this wait.
    // passwordComesByItself is true for it, so the text tells the operator not to enter the
    // password again.
    case LineKeyringWait::keyring:
      return {"Sin registrar: espera al llavero del sistema",
              "Espera al llavero del sistema para registrarse",
              "Inactiva: espera al llavero del sistema",
              "El llavero del sistema no responde: la contraseña no se perdió. La línea se "
              "registra sola cuando arranque, sin volver a cargarla"};
    // lineKeyringWait gives this only for a line listed in kept, which is why the text can place
    // the password in the keyring. It also offers saving unencrypted, for an operator who does not
    // mean to use the keyring.
    case LineKeyringWait::keyringStopped:
      return {"Sin registrar: espera a que arranque el llavero del sistema",
              "Se registra sola cuando arranque el llavero del sistema, o editala y elegí "
              "\"Guardar sin cifrar\"",
              "Inactiva: espera a que arranque el llavero del sistema",
              "El llavero del sistema no está en marcha: la contraseña no se perdió. La línea se "
              "registra sola cuando arranque, sin volver a cargarla; si no lo vas a usar, editá la "
              "línea y elegí \"Guardar sin cifrar\""};
    case LineKeyringWait::keyringLocked:
      return {"Sin registrar: el llavero del sistema está bloqueado",
              "Su contraseña está en el llavero del sistema, que está bloqueado: se registra sola "
              "cuando lo desbloquees",
              "Inactiva: el llavero del sistema está bloqueado",
              "El llavero del sistema está bloqueado: la contraseña no se perdió. Desbloquealo y "
              "la línea se registra sola"};
    // Here plain is true: the vault is the file, and this line has no password in it yet. So the
    // text speaks of the password moving to the file, which the keyring cases above do not.
    case LineKeyringWait::copy:
      return {"Sin registrar: su contraseña sigue en el llavero del sistema",
              "Su contraseña sigue en el llavero del sistema, que no responde: pasa sola al "
              "archivo y se registra cuando responda",
              "Inactiva: su contraseña sigue en el llavero del sistema",
              "Su contraseña sigue en el llavero del sistema, que no responde todavía: pasa sola "
              "al archivo y la línea se registra cuando responda, sin volver a cargarla"};
    // The same pending copy with reach stopped, for a line listed in kept: the wording waits for
    // the keyring to start, not for it to answer.
    case LineKeyringWait::copyStopped:
      return {"Sin registrar: su contraseña sigue en el llavero del sistema",
              "Su contraseña sigue en el llavero del sistema: pasa sola al archivo y se registra "
              "cuando arranque",
              "Inactiva: su contraseña sigue en el llavero del sistema, que no está en marcha",
              "Su contraseña sigue en el llavero del sistema, que no está en marcha: pasa sola al "
              "archivo y la línea se registra cuando arranque, sin volver a cargarla"};
    // Besides none, this is the one wait for which passwordComesByItself is false. The texts
    // therefore promise no automatic registration and ask the operator to enter the password.
    case LineKeyringWait::noKeyring:
      return {"Sin registrar: no hay llavero del sistema",
              "No hay llavero del sistema en este escritorio: editá la línea, cargá la contraseña "
              "y elegí \"Guardar sin cifrar\"",
              "Inactiva: sin contraseña, no hay llavero del sistema",
              "No hay llavero del sistema en este escritorio: editá la línea, cargá la contraseña "
              "y elegí \"Guardar sin cifrar\""};
  }
  return {};
}

// Covers the same waits as lineKeyringTexts, so a new wait needs a case in both switches; without
// one this returns an empty note. For the waits where passwordComesByItself is true, the note says
// that the other data can be saved with the password left out.
std::string passwordFieldKeyringNote(LineKeyringWait wait) {
  switch (wait) {
    case LineKeyringWait::none:
      return {};
    case LineKeyringWait::keyring:
      return "La contraseña está en el llavero del sistema, que no responde todavía: llega sola. "
             "Podés guardar los demás datos sin cargarla.";
    case LineKeyringWait::keyringStopped:
      return "La contraseña está en el llavero del sistema, que no está en marcha: llega sola "
             "cuando arranque. Podés guardar los demás datos sin cargarla, o cargarla y elegir "
             "\"Guardar sin cifrar\".";
    case LineKeyringWait::keyringLocked:
      return "La contraseña está en el llavero del sistema, que está bloqueado: llega sola cuando "
             "lo desbloquees. Podés guardar los demás datos sin cargarla.";
    case LineKeyringWait::copy:
      return "La contraseña sigue en el llavero del sistema, que no responde todavía: pasa sola "
             "al archivo. Podés guardar los demás datos sin cargarla.";
    case LineKeyringWait::copyStopped:
      return "La contraseña sigue en el llavero del sistema, que no está en marcha: pasa sola al "
             "archivo cuando arranque. Podés guardar los demás datos sin cargarla.";
    // No password will arrive by itself in this case, so the note asks for one and does not offer
    // to leave it out.
    case LineKeyringWait::noKeyring:
      return "No hay llavero del sistema en este escritorio: cargá la contraseña y elegí "
             "\"Guardar sin cifrar\".";
  }
  return {};
}

// The separator goes in front of a title once out has text: "A" and "B" give "A, B", a single
// title stays as it is, and an empty list gives an empty string.
std::string joinedTitles(const std::vector<std::string>& titles) {
  std::string out;
  for (const std::string& title : titles) out += (out.empty() ? "" : ", ") + title;
  return out;
}

}  // namespace tavrin
