#pragma once
// The report's two ways out, shared by the log screen and the status screen:
// copying it (the widget puts diagnosticReport's text on the clipboard) and
// saving it to a file the operator chooses.
#include <string>

#include "platform/async/task.h"
#include "platform/state/container.h"

namespace tavrin {

inline constexpr const char* kReportCopiedToast = "Log copiado";
inline constexpr const char* kReportExportedToast = "Log exportado";
inline constexpr const char* kReportExportFailedPrefix = "No se pudo exportar: ";

// The report of this run, passwords masked: each account's saved password
// read one after another, the health checks awaited (left out when they
// fail), the lines with their registrations and the password storage mode.
platform::Task<std::string> diagnosticReport(platform::state::Container& container);

struct DiagnosticExportOutcome {
  enum class Kind { cancelled, saved, failed };
  Kind kind = Kind::cancelled;
  std::string path{};     // saved: where
  std::string message{};  // the toast to show (none for cancelled)
};

// Builds the report, then asks where to save it (reportSaveDialogProvider,
// suggesting diagnosticFileName of now) and writes it. A failure while
// choosing or writing is "No se pudo exportar: " and the reason; one while
// building is the task's own failure.
platform::Task<DiagnosticExportOutcome> exportDiagnostics(platform::state::Container& container);

}  // namespace tavrin
