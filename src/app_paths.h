#pragma once
// The two directories the system keeps its files in. Neither is cached: every
// call reads the environment again. An environment variable set to the empty
// string counts as unset.
//
//   data directory         $XDG_DATA_HOME/tavrin_connect   or $HOME/.local/share/tavrin_connect
//   session log directory  $XDG_STATE_HOME/tavrin_connect  or $HOME/.local/state/tavrin_connect
//
// Without HOME (or with it empty) the system's temporary directory stands in for it.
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

// Creates the data directory, copies the databases an earlier version left in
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
