/*
 * Builds the backup texts that depend on a count, a size or a state by joining fixed Spanish
 * pieces around the values passed in. The functions keep no state, so the same arguments give the
 * same wording and they can be called in any order.
 */
#include "src/features/backup/presentation/backup_texts.h"

#include "src/features/account/domain/keyring_texts.h"
#include "src/features/backup/data/backup_files.h"

namespace tavrin::backup_texts {

const char* partName(BackupPart part) {
  switch (part) {
    case BackupPart::centrals:
      return "Centrales";
    case BackupPart::accounts:
      return "Cuentas";
    case BackupPart::contacts:
      return "Agenda";
    case BackupPart::featureCodes:
      return "Códigos de la central";
  }
  // Reached only by a value outside the enumerators handled above; partLabel would then give just
  // the blank and the count, as in " (3)".
  return "";
}

std::string partLabel(BackupPart part, std::size_t count) {
  return std::string(partName(part)) + " (" + std::to_string(count) + ")";
}

std::string importPasswordsWarning(bool plainFileVault) {
  const std::string start =
      "El archivo trae contraseñas sin cifrar. Después de importarlo, borralo: ";
  if (plainFileVault) {
    return start +
           "las contraseñas quedan guardadas sin cifrar en el archivo de contraseñas de este "
           "equipo, que solo tu usuario puede leer.";
  }
  return start + "las contraseñas quedan guardadas en el llavero del sistema.";
}

std::string exportedPasswords(bool asked, std::size_t carried, std::size_t accounts) {
  if (!asked) return kWithoutPasswords;
  // Zero is tested before the comparison below, because 0 carried of 0 accounts would pass carried
  // >= accounts and claim passwords the file does not hold. With 3 of 3 the text is just "con
  // contraseñas"; with 2 of 5 it goes on with "de 2 de 5 cuentas" and says the others have none
  // saved.
  if (carried == 0) return accounts == 0 ? kWithoutPasswords : kWithoutSavedPasswords;
  if (carried >= accounts) return kWithPasswords;
  return std::string(kWithPasswords) + " de " + std::to_string(carried) + " de " +
         std::to_string(accounts) + " cuentas (las demás no tienen una guardada)";
}

std::string exportTooLarge(std::size_t bytes, std::size_t limitBytes) {
  const std::string size = megabytesText(bytes);
  const std::string limit = megabytesText(limitBytes);
  // Compares the sizes as worded, not as bytes: a file barely over the limit can read the same as
  // the limit, and giving both would then look contradictory, so that case names the limit alone.
  const std::string start = size == limit
                                ? "El archivo pasaría de los " + limit + " que se importan"
                                : "El archivo tendría " + size + " y se importan hasta " + limit;
  return start + ": no se exportó nada. Elegí menos partes para exportar.";
}

std::string openedFileNote(const std::string& size) {
  return "Archivo de " + size + ", largo para mostrarlo acá: \"Importar\" lo toma tal cual.";
}

std::string pastedTextNote(const std::string& size) {
  return "Texto pegado de " + size + ", largo para mostrarlo acá: \"Importar\" lo toma tal cual.";
}

std::string pasteTooLarge(std::size_t bytes, std::size_t limitBytes) {
  return std::string(kPasteFailed) + "el texto " + tooLargeForBackup(bytes, limitBytes);
}

std::string passwordsStillInKeyring(const std::vector<std::string>& titles) {
  const std::string names = joinedTitles(titles);
  // Exactly one title takes the singular; any other number takes the plural, so the list needs at
  // least one title for the sentence to make sense.
  const std::string which = titles.size() == 1 ? "La contraseña de " + names + " sigue"
                                               : "Las contraseñas de " + names + " siguen";
  return which + " en el llavero del sistema, que no responde todavía: no se exportó nada. "
                 "Esperá a que pasen al archivo y volvé a exportar, o exportá sin las "
                 "contraseñas.";
}

}  // namespace tavrin::backup_texts
