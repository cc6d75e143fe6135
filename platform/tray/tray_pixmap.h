#pragma once
// The tray icon's image from a PNG file, in the pixel form trays take.
#include <optional>
#include <string>

#include "platform/tray/status_notifier_item.h"

namespace platform {

// None when the file is missing or is not an image.
std::optional<TrayPixmap> loadTrayPixmap(const std::string& path);

}  // namespace platform
