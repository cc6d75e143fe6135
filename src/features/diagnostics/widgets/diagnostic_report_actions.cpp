#include "src/features/diagnostics/widgets/diagnostic_report_actions.h"

#include <gtkmm/clipboard.h>

#include "src/features/diagnostics/presentation/diagnostic_actions.h"
#include "velkira/src/ui/widgets/velkira_toast.h"

namespace tavrin {

platform::Task<void> copyDiagnostics(Gtk::Widget& context, platform::state::Container& container,
                                     VelkiraAliveToken alive) {
  const std::string report = co_await diagnosticReport(container);
  if (alive.expired()) co_return;
  Gtk::Clipboard::get(GDK_SELECTION_CLIPBOARD)->set_text(report);
  VelkiraToast::show(context, kReportCopiedToast, ::ToastType::success);
}

platform::Task<void> exportDiagnostics(Gtk::Widget& context, platform::state::Container& container,
                                       VelkiraAliveToken alive) {
  const DiagnosticExportOutcome outcome = co_await exportDiagnostics(container);
  if (alive.expired()) co_return;
  switch (outcome.kind) {
    case DiagnosticExportOutcome::Kind::cancelled:
      break;
    case DiagnosticExportOutcome::Kind::saved:
      VelkiraToast::show(context, outcome.message, ::ToastType::success);
      break;
    case DiagnosticExportOutcome::Kind::failed:
      VelkiraToast::show(context, outcome.message, ::ToastType::error);
      break;
  }
}

}  // namespace tavrin
