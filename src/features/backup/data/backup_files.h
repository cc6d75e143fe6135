#pragma once
// Reading and writing backup files.
//
// A backup that holds passwords is readable by its owner only (0600) from its
// first byte: it is written to a new file created with that mode beside the
// target and then renamed over it, so neither a reader who had the old file
// open nor the umask's default ever sees the passwords. Other backups get the
// process's usual mode for new files.
#include <optional>
#include <string>

#include "platform/async/task.h"
#include "src/features/backup/data/backup_file_chooser.h"

namespace tavrin {

// Writes text to path as described above. Throws std::runtime_error with the
// path and the system's description of what failed; the target is then left as it was.
void writeBackupFile(const std::string& path, const std::string& text, bool ownerOnly);

// The whole file as text. Throws std::runtime_error when it cannot be read or is
// not valid UTF-8.
std::string readBackupFile(const std::string& path);

// Asks for a path (suggestedName, filter "JSON") and writes the text there:
// false when the operator cancelled. Errors reach the caller.
platform::Task<bool> saveJsonFile(BackupFileChooser& chooser, std::string text,
                                  std::string suggestedName, bool ownerOnly);

// Asks for a file and reads it: none when the operator cancelled. Errors reach
// the caller.
platform::Task<std::optional<std::string>> pickJsonFile(BackupFileChooser& chooser);

}  // namespace tavrin
