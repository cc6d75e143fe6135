#pragma once
// Reading and writing backup files.
//
// A backup that holds passwords is readable by its owner only (0600) from its
// first byte: it is written to a new file created with that mode beside the
// target and then renamed over it, so neither a reader who had the old file
// open nor the umask's default ever sees the passwords. Other backups get the
// process's usual mode for new files.
#include <cstddef>
#include <optional>
#include <string>

#include "platform/async/task.h"
#include "src/features/backup/data/backup_file_chooser.h"

namespace tavrin {

// Writes text to path as described above. Throws std::runtime_error with the
// path and the system's description of what failed; the target is then left as it was.
void writeBackupFile(const std::string& path, const std::string& text, bool ownerOnly);

// The largest file read as a backup. A real one is far smaller: a line takes
// about half a kilobyte, a contact a fifth, so a few hundred lines and tens of
// thousands of contacts stay under 8 MB; a larger file is not one of ours, and
// reading and showing it whole would only hold the window up.
inline constexpr std::size_t kMaxBackupFileBytes = 8u * 1024 * 1024;

// "8 MB", "60,4 MB": a size in megabytes (of 2^20 bytes), one decimal where it tells.
std::string megabytesText(std::size_t bytes);

// Why a text of that many bytes (none when not known) is not taken as a
// backup: "es demasiado grande para ser una copia de la configuración (tiene
// 20 MB; el máximo es 8 MB)". A file's and a pasted text's refusals both say it.
std::string tooLargeForBackup(std::optional<std::size_t> bytes,
                              std::size_t maxBytes = kMaxBackupFileBytes);

// The whole file as text. Throws std::runtime_error when it cannot be read, is
// larger than maxBytes (told from its size before anything is read, or from
// what it gave when it has no size) or is not valid UTF-8.
std::string readBackupFile(const std::string& path,
                           std::size_t maxBytes = kMaxBackupFileBytes);

// Asks for a path (suggestedName, filter "JSON") and writes the text there:
// false when the operator cancelled. Errors reach the caller.
platform::Task<bool> saveJsonFile(BackupFileChooser& chooser, std::string text,
                                  std::string suggestedName, bool ownerOnly);

// Asks for a file and reads it (on a thread of its own, so that the window
// goes on while a large one is read): none when the operator cancelled.
// Errors reach the caller.
platform::Task<std::optional<std::string>> pickJsonFile(BackupFileChooser& chooser);

}  // namespace tavrin
