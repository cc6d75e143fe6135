#pragma once
// StartupWarningsNotifier: what the operator must be told once the program has
// started, because it cannot be seen otherwise: today, stored files that could
// not be read (the settings database, the plain password file, rows of the
// accounts table). Without them the program starts with lines missing and
// nothing on screen says why.
//
// The list only grows, in the order of the reports, one warning per file. The
// shell shows each warning once (it remembers how many it has shown); until
// there is a shell, and always besides it, a warning goes to stderr and to the
// diagnostic log under "Error".
//
// A warning names the file and what is missing because of it; it never quotes
// the file's content.
#include <string>
#include <vector>

#include "platform/state/container.h"
#include "platform/state/notifier.h"

namespace tavrin {

struct StartupWarning {
  // The file's full path, as the operator would look for it.
  std::string file;
  // What the operator is told, in plain Spanish; it names the file.
  std::string message;

  bool operator==(const StartupWarning&) const = default;
};

class StartupWarningsNotifier : public platform::state::Notifier<std::vector<StartupWarning>> {
 public:
  StartupWarningsNotifier();

  // A stored file could not be read, wholly or in part, and was left as it
  // is. The first report of a file adds its warning, prints the message on
  // stderr and adds one "Error" entry to the diagnostic log: the message and
  // then detail (what failed: the database's error, the ids of the rows left
  // out; never any of the file's content). A later report of the same file
  // adds nothing, so the operator hears of each file once.
  void reportUnreadableFile(std::string file, std::string message, const std::string& detail);

  // Whether the file has been reported.
  bool reported(const std::string& file) const;
};

inline const platform::state::NotifierProvider<StartupWarningsNotifier> startupWarningsProvider{
    "startupWarningsProvider",
    [](platform::state::Ref&) { return std::make_shared<StartupWarningsNotifier>(); }};

}  // namespace tavrin
