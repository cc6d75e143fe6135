#pragma once
// The words of the backup card, its dialogs and sheets.
#include <cstddef>
#include <string>
#include <vector>

#include "src/features/backup/domain/backup_part.h"

namespace tavrin::backup_texts {

inline constexpr const char* kExportTitle = "Exportar configuración";
inline constexpr const char* kExportSubtitle =
    "Centrales, cuentas, agenda y códigos en un JSON; elegís qué incluir";
inline constexpr const char* kImportTitle = "Importar configuración";
inline constexpr const char* kImportSubtitle =
    "Pegá el JSON o abrí un archivo; elegís qué importar";

inline constexpr const char* kExportWhat = "Qué incluir en el archivo:";
inline constexpr const char* kExportPasswords = "Incluir las contraseñas SIP";
inline constexpr const char* kExportPasswordsWarning =
    "Las contraseñas van en el archivo sin cifrar: cualquiera que lo abra puede usar tus "
    "líneas. No lo mandes por chat ni por mail, guardalo en un lugar seguro y borralo cuando "
    "ya no lo necesites.";
inline constexpr const char* kExportAction = "Exportar";
inline constexpr const char* kCancel = "Cancelar";
inline constexpr const char* kNothingToExport = "No elegiste nada para exportar";
inline constexpr const char* kWithPasswords = "con contraseñas";
inline constexpr const char* kWithoutPasswords = "sin contraseñas";
inline constexpr const char* kWithoutSavedPasswords =
    "sin contraseñas: ninguna cuenta tiene una guardada";
// An export with passwords while they cannot be read: nothing is written.
// (A keyring that does not answer, is locked or is not there says so in the
// keyring's own words, keyringRefusal.)
inline constexpr const char* kPasswordsFileUnreadable =
    "No se pudo leer el archivo de contraseñas y no se exportó nada. Revisalo, o exportá sin las "
    "contraseñas.";
// Some lines' passwords still in the keyring's copy, to come into the file
// (the titles of those lines): nothing is written.
std::string passwordsStillInKeyring(const std::vector<std::string>& titles);

inline constexpr const char* kCopy = "Copiar";
inline constexpr const char* kCopied = "Copiado al portapapeles";
inline constexpr const char* kSaveFile = "Guardar archivo…";
inline constexpr const char* kSaved = "Archivo guardado";
inline constexpr const char* kSaveFailed = "No se pudo guardar: ";

inline constexpr const char* kImportWhat = "Qué importar del archivo:";
inline constexpr const char* kImportPasswords = "Importar las contraseñas SIP del archivo";
inline constexpr const char* kMerge = "Combinar";
inline constexpr const char* kMergeSubtitle = "Agrega lo nuevo y reemplaza lo que ya estaba";
inline constexpr const char* kReplace = "Reemplazar todo";
inline constexpr const char* kReplaceSubtitle = "Borra lo actual de cada sección elegida";
inline constexpr const char* kImportAction = "Importar";
inline constexpr const char* kNothingToImport = "No elegiste nada para importar";
inline constexpr const char* kImported = "Importado: ";
inline constexpr const char* kLoadPasswordsHint =
    " Cargá la contraseña de cada cuenta nueva para registrarla.";

inline constexpr const char* kImportSheetSubtitle = "Pegá el JSON exportado o abrí el archivo";
inline constexpr const char* kPaste = "Pegar";
inline constexpr const char* kOpenFile = "Abrir archivo…";
inline constexpr const char* kImportHint = R"({"format": "tavrin-connect/backup", ...})";
inline constexpr const char* kClipboardEmpty = "El portapapeles está vacío";
inline constexpr const char* kReadFailed = "No se pudo leer el archivo: ";
inline constexpr const char* kPasteFailed = "No se pudo pegar: ";
inline constexpr const char* kNoText = "Pegá el JSON o abrí un archivo";
inline constexpr const char* kNothingInFile = "El archivo no trae nada para importar";

// Under the import field in place of its text, for a file too long to show
// there: its size, and that "Importar" takes it as it is (what the operator
// writes or pastes then replaces it).
std::string openedFileNote(const std::string& size);
// The same for a pasted text too long to show.
std::string pastedTextNote(const std::string& size);
// A pasted text larger than a backup file may be: its size and the limit,
// as a file's refusal says them.
std::string pasteTooLarge(std::size_t bytes, std::size_t limitBytes);

// What the export's summary says of the passwords it really wrote: asked for
// or not, and, when asked, how many of the accounts carried one.
std::string exportedPasswords(bool asked, std::size_t carried, std::size_t accounts);

// An export larger than an import takes is not written: its size (when it
// reads as more than the limit) and the limit.
std::string exportTooLarge(std::size_t bytes, std::size_t limitBytes);

// "Centrales", "Cuentas", "Agenda", "Códigos de la central".
const char* partName(BackupPart part);
// The name, a blank and the count in parentheses: "Cuentas (3)".
std::string partLabel(BackupPart part, std::size_t count);

// What the import says of the passwords it brings: that they stay on this
// machine where the vault really keeps them (the system keyring, or the
// owner-only file when the operator chose it).
std::string importPasswordsWarning(bool plainFileVault);

}  // namespace tavrin::backup_texts
