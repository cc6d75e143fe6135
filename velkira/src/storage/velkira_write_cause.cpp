/*
 * Turns a failed write into one cause, and that cause into words. An exception yields its SQLite
 * code and errno; the code picks the cause, and for codes that leave the reason open the errno
 * refines it. The message function runs this whole path and appends the resulting sentence to the
 * caller's text. No state is kept between calls.
 */
#include "velkira/src/storage/velkira_write_cause.h"

#include <sqlite3.h>

#include <cerrno>

#include "platform/async/sql_worker.h"

namespace {

// What the errno of a failed file operation says, when it says something
// plainer than the database's code.
std::optional<VelkiraWriteCause> causeOfErrno(int systemErrno) {
  // An errno of 0, or one not listed here, gives none, which leaves the choice to the caller's own
  // default.
  switch (systemErrno) {
    case ENOSPC:
    case EDQUOT:
      return VelkiraWriteCause::diskFull;
    case EROFS:
      return VelkiraWriteCause::readOnly;
    case EACCES:
    case EPERM:
      return VelkiraWriteCause::noPermission;
    case ENOENT:
    case ENOTDIR:
      return VelkiraWriteCause::folderGone;
    default:
      return std::nullopt;
  }
}

}  // namespace

std::optional<VelkiraWriteCause> velkiraWriteCauseOf(int sqliteCode, int systemErrno) {
  // The low byte of an extended code is its primary code: SQLITE_IOERR_WRITE is 778, and 778 &
  // 0xff is 10, SQLITE_IOERR. Without the mask, extended codes would reach the default and give no
  // cause.
  switch (sqliteCode & 0xff) {
    case SQLITE_FULL:
      return VelkiraWriteCause::diskFull;
    case SQLITE_READONLY:
      // The file was unlinked or renamed under the open connection: its folder
      // was removed or moved.
      if (sqliteCode == SQLITE_READONLY_DBMOVED) return VelkiraWriteCause::folderGone;
      // No journal may be created beside the database: the folder is closed
      // to this program.
      if (sqliteCode == SQLITE_READONLY_DIRECTORY) return VelkiraWriteCause::noPermission;
      // Reached only after both extended codes above were ruled out on the unmasked value, so
      // those win over whatever the errno says.
      if (auto cause = causeOfErrno(systemErrno)) return *cause;
      return VelkiraWriteCause::readOnly;
    case SQLITE_CANTOPEN:
      return causeOfErrno(systemErrno).value_or(VelkiraWriteCause::cannotOpen);
    case SQLITE_IOERR:
      // For example, SQLITE_IOERR with ENOSPC gives diskFull, while the same code with errno 0
      // gives diskError.
      return causeOfErrno(systemErrno).value_or(VelkiraWriteCause::diskError);
    case SQLITE_PERM:
    case SQLITE_AUTH:
      return VelkiraWriteCause::noPermission;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return VelkiraWriteCause::locked;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
      return VelkiraWriteCause::damaged;
    default:
      return std::nullopt;
  }
}

std::optional<VelkiraWriteCause> velkiraWriteCauseOf(std::exception_ptr error) {
  // Rethrowing a null exception_ptr is undefined behaviour, so null has to leave here.
  if (!error) return std::nullopt;
  try {
    // Rethrowing is how the type behind the pointer is found. Both handlers keep the exception
    // inside this function, so callers can use it while handling an error of their own.
    std::rethrow_exception(error);
  } catch (const platform::SqlError& e) {
    return velkiraWriteCauseOf(e.code(), e.systemErrno());
  } catch (...) {
  }
  return std::nullopt;
}

const char* velkiraWriteCauseText(VelkiraWriteCause cause) {
  switch (cause) {
    case VelkiraWriteCause::diskFull:
      return "no queda espacio en el disco de la carpeta de datos";
    case VelkiraWriteCause::readOnly:
      return "la carpeta de datos es de solo lectura";
    case VelkiraWriteCause::noPermission:
      return "no hay permiso para escribir en la carpeta de datos";
    case VelkiraWriteCause::folderGone:
      return "la carpeta de datos ya no está (se borró o se movió)";
    case VelkiraWriteCause::cannotOpen:
      return "no se pudo abrir la base de datos de la carpeta de datos";
    case VelkiraWriteCause::diskError:
      return "el disco de la carpeta de datos dio un error al escribir";
    case VelkiraWriteCause::locked:
      return "otro programa tiene bloqueada la base de datos";
    case VelkiraWriteCause::damaged:
      // This case shares the return after the switch, which also gives the function a result for a
      // value outside the enum. A new member needs its own case, or it would read as damaged.
      break;
  }
  return "la base de datos de la carpeta de datos está dañada";
}

const char* nameOf(VelkiraWriteCause cause) {
  switch (cause) {
    case VelkiraWriteCause::diskFull:
      return "diskFull";
    case VelkiraWriteCause::readOnly:
      return "readOnly";
    case VelkiraWriteCause::noPermission:
      return "noPermission";
    case VelkiraWriteCause::folderGone:
      return "folderGone";
    case VelkiraWriteCause::cannotOpen:
      return "cannotOpen";
    case VelkiraWriteCause::diskError:
      return "diskError";
    case VelkiraWriteCause::locked:
      return "locked";
    case VelkiraWriteCause::damaged:
      break;
  }
  return "damaged";
}

std::string velkiraWriteFailureMessage(const std::string& message, std::exception_ptr error) {
  const std::optional<VelkiraWriteCause> cause = velkiraWriteCauseOf(error);
  if (!cause) return message;
  // The message should come without a final stop, since a colon, the cause and a stop are added to
  // it.
  return message + ": " + velkiraWriteCauseText(*cause) + ".";
}
