#pragma once
// Why a write to the data folder's databases failed, as the operator can act
// on it: the database's result code and the operating system's error behind
// it, turned into one of a few causes with a sentence for each.
#include <exception>
#include <optional>
#include <string>

enum class VelkiraWriteCause {
  diskFull,      // no space left on the folder's disk (or the quota is used up)
  readOnly,      // the folder or its disk is read-only
  noPermission,  // the program may not write there
  folderGone,    // the folder was removed or moved while the databases were open
  cannotOpen,    // the database file could not be opened for another reason
  diskError,     // the disk failed the write
  locked,        // another program holds the database
  damaged        // the database file is damaged or is no database
};

// From SQLite's (extended) result code and the errno of the file operation
// behind it (0 when SQLite reported none). None for the errors that concern
// the statement and not the folder or its file (a constraint, a trigger's
// refusal, a statement the database cannot run): the folder takes writes.
std::optional<VelkiraWriteCause> velkiraWriteCauseOf(int sqliteCode, int systemErrno);

// A database error's cause, as above; none for anything else (a value that
// could not be encoded, a bad argument): those say nothing about the folder.
std::optional<VelkiraWriteCause> velkiraWriteCauseOf(std::exception_ptr error);

// In Spanish, lower case and without a final stop, to follow a colon:
// "no queda espacio en el disco de la carpeta de datos".
const char* velkiraWriteCauseText(VelkiraWriteCause cause);

// The member's name, for debug lines: "diskFull".
const char* nameOf(VelkiraWriteCause cause);

// What was not saved and why, as one sentence: message, ": ", the cause's text
// and a stop when error has a cause ("No se pudo guardar el contacto: no queda
// espacio en el disco de la carpeta de datos."); message unchanged otherwise.
std::string velkiraWriteFailureMessage(const std::string& message, std::exception_ptr error);
