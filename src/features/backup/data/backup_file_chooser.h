#pragma once
// Where a backup is saved to or read from: the desktop's save and open
// dialogs, asked for a path with the one filter "JSON". Behind an interface so
// that the flows can be driven without a dialog.
#include <memory>
#include <optional>
#include <string>

#include "platform/async/task.h"
#include "platform/state/container.h"

namespace tavrin {

class BackupFileChooser {
 public:
  virtual ~BackupFileChooser() = default;
  // The chosen path, or none when the operator cancelled.
  virtual platform::Task<std::optional<std::string>> savePath(std::string suggestedName) = 0;
  virtual platform::Task<std::optional<std::string>> openPath() = 0;

  // The file-chooser plug-in of the program's view.
  static std::shared_ptr<BackupFileChooser> platform();
};

inline const platform::state::Provider<std::shared_ptr<BackupFileChooser>>
    backupFileChooserProvider{"backupFileChooserProvider",
                              [](platform::state::Ref&) { return BackupFileChooser::platform(); }};

}  // namespace tavrin
