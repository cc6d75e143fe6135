#pragma once
// What the diagnostic report reads from the machine: the engine's log files
// of this run and a description of the system.
#include <optional>
#include <string>

namespace tavrin {

// The engine's log text of this run: every regular file directly in the
// session log directory whose path contains "linphone", in descending order
// of path, each as "--- " + its file name + "\n" followed by its whole
// content (malformed UTF-8 replaced, nothing added after it). Nothing when the
// directory is missing or holds no such file. Never throws.
std::optional<std::string> readEngineLog();
// The same for another directory.
std::optional<std::string> readEngineLog(const std::string& directory);

// "linux" and the kernel's version string (name, release and build).
std::string platformDescription();

}  // namespace tavrin
