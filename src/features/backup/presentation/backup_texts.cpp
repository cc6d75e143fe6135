#include "src/features/backup/presentation/backup_texts.h"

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

std::string openedFileNote(const std::string& size) {
  return "Archivo de " + size + ", largo para mostrarlo acá: \"Importar\" lo toma tal cual.";
}

}  // namespace tavrin::backup_texts
