#pragma once
// The two directories the system keeps its files in. Neither is cached: every
// call reads the environment again. An environment variable set to the empty
// string counts as unset.
//
//   data directory         $XDG_DATA_HOME/tavrin_connect   or $HOME/.local/share/tavrin_connect
//   session log directory  $XDG_STATE_HOME/tavrin_connect  or $HOME/.local/state/tavrin_connect
//
// Without HOME (or with it empty) the system's temporary directory stands in for it.
//
// Both hold what no other user may read: passwords, the engine's log with the
// authentication headers of every registration. The program makes them, and
// the folders it creates in them, owner-only (0700) and the files that hold
// secrets 0600, whatever mode an older version left.
#include <functional>
#include <string>
#include <vector>

namespace tavrin {

// SQLite databases, the engine's "linphone" folder, "passwords.json", "audio".
std::string appDataDir();
// This run's log files (the engine's); wiped at every start.
std::string sessionLogDir();

// Deletes the session log directory with everything in it. Never fails.
void clearSessionLogs();

// Creates the directory (with any missing parents) and makes it owner-only
// (0700), whatever mode it had; only the directory itself, never its parents.
// Never throws; false when it could not.
bool makeOwnerOnlyDirectory(const std::string& dir);
// Takes every permission of group and others off a file that exists (0644
// becomes 0600); nothing for a file that is missing or is not a regular file.
// Never throws.
void restrictFileToOwner(const std::string& file);
// Creates the file empty with mode 0600 when it is missing, else does what
// restrictFileToOwner does: for a file that another program will append to
// and whose mode it keeps. Never throws.
void makeOwnerOnlyFile(const std::string& file);

// Creates the data directory owner-only, copies the databases an earlier version left in
// the database layer's default folder (under the working directory, then under
// the executable's directory) into it without overwriting anything, and points
// the database layer at it. Synchronous; never fails.
void useAppDataDirForDatabases();

// The same with the layer's default folder and its path setter given.
struct DatabaseLayerLocation {
  std::string defaultFolder;  // relative to each root
  std::function<void(const std::string&)> setDatabasesPath;
};
void useAppDataDirForDatabases(const DatabaseLayerLocation& layer,
                               const std::vector<std::string>& roots);

}  // namespace tavrin
