#pragma once
// Where a diagnostic report is saved: the platform's save dialog (the
// file-chooser plug-in of the program's view, channel "tavrin/file_chooser",
// method "getSavePath") with the suggested name and one filter "Texto".
// Tests replace the provider with a dialog of their own.
#include <functional>
#include <optional>
#include <string>

#include "platform/async/task.h"
#include "platform/state/container.h"

namespace tavrin {

// The path the operator chose, or none when they cancelled. Fails when the
// dialog could not be shown (std::runtime_error with the plug-in's text).
using ReportSaveDialog =
    std::function<platform::Task<std::optional<std::string>>(std::string suggestedName)>;

// The plug-in's save dialog with the filter "Texto" (text/plain, .txt).
ReportSaveDialog platformReportSaveDialog();

inline const platform::state::Provider<ReportSaveDialog> reportSaveDialogProvider{
    "reportSaveDialogProvider", [](platform::state::Ref&) { return platformReportSaveDialog(); }};

// Writes text to path as it is (UTF-8), replacing the file, readable and
// writable by its owner only (mode 600). Throws
// std::runtime_error with the system's reason.
void writeReportFile(const std::string& path, const std::string& text);

}  // namespace tavrin
