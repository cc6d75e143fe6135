#pragma once
// The application's side of the file-chooser plug-in (channel
// "tavrin/file_chooser"): asks for a path to open or to save, with one type
// filter. No gtkmm: the dialog itself is the plug-in's, in the view.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/async/task.h"
#include "platform/channel/binary_messenger.h"

namespace platform {

inline constexpr const char kFileChooserChannel[] = "tavrin/file_chooser";

struct FileTypeGroup {
  std::string label;
  std::vector<std::string> extensions;
  std::vector<std::string> mimeTypes;
};

// What a caller says to the operator when the chooser fails: no plug-in
// answers (or no messenger), or the plug-in's answer is not a path.
struct FileChooserTexts {
  std::string unavailable;
  std::string notAPath;
};

// The chosen path, or none when the operator cancelled. Fails with
// std::runtime_error: texts.unavailable, the plug-in's own error text, or
// texts.notAPath.
Task<std::optional<std::string>> chooseOpenPath(std::shared_ptr<BinaryMessenger> messenger,
                                                FileTypeGroup types, FileChooserTexts texts);
Task<std::optional<std::string>> chooseSavePath(std::shared_ptr<BinaryMessenger> messenger,
                                                std::string suggestedName, FileTypeGroup types,
                                                FileChooserTexts texts);

}  // namespace platform
