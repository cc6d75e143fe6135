#include "src/features/diagnostics/presentation/diagnostic_actions.h"

#include <exception>
#include <optional>
#include <vector>

#include "platform/core/debug.h"
#include "src/features/account/data/account_repository.h"
#include "src/features/account/presentation/accounts_notifier.h"
#include "src/features/account/presentation/password_storage.h"
#include "src/features/call/presentation/sip_controller.h"
#include "src/features/diagnostics/data/diagnostic_report.h"
#include "src/features/diagnostics/data/report_save_dialog.h"
#include "src/features/diagnostics/presentation/health_provider.h"

namespace tavrin {

platform::Task<std::string> diagnosticReport(platform::state::Container& container) {
  const std::vector<SipAccountModel> models = container.read(accountsProvider);
  const std::shared_ptr<AccountRepository> repository = container.read(accountRepositoryProvider);
  // Watching the checks keeps them alive (they go away when unwatched) until
  // they are in.
  platform::Subscription keepChecks = container.listen(
      healthChecksProvider, [](const HealthChecksState&, const HealthChecksState&) {});
  const platform::Task<std::vector<HealthCheck>> checks =
      container.notifier(healthChecksProvider).checks();
  // Taken now: the container may be gone once the waits below end.
  const OrderedMap<RegistrationState> registrations =
      container.read(sipControllerProvider).registrations;
  const bool plainStorage = container.read(plainPasswordStorageProvider);

  std::vector<std::string> secrets;
  for (const SipAccountModel& model : models) {
    auto reading = repository->readPassword(model.account().id);
    if (auto password = co_await reading) secrets.push_back(std::move(*password));
  }
  std::optional<std::vector<std::string>> healthLines;
  try {
    std::vector<std::string> lines;
    for (const HealthCheck& check : co_await checks) lines.push_back(healthLine(check));
    healthLines = std::move(lines);
  } catch (...) {
    healthLines.reset();
  }
  keepChecks.cancel();
  std::vector<SipAccount> accounts;
  for (const SipAccountModel& model : models) accounts.push_back(model.account());
  co_return buildDiagnosticReport(std::move(accounts), std::move(healthLines), plainStorage,
                                  registrations, std::move(secrets));
}

platform::Task<DiagnosticExportOutcome> exportDiagnostics(platform::state::Container& container) {
  const ReportSaveDialog dialog = container.read(reportSaveDialogProvider);
  auto building = diagnosticReport(container);
  const std::string report = co_await building;
  DiagnosticExportOutcome outcome;
  try {
    auto choosing = dialog(diagnosticFileName(VelkiraDateTime::now()));
    const std::optional<std::string> path = co_await choosing;
    if (!path) co_return outcome;
    writeReportFile(*path, report);
    outcome.kind = DiagnosticExportOutcome::Kind::saved;
    outcome.path = *path;
    outcome.message = kReportExportedToast;
  } catch (...) {
    outcome.kind = DiagnosticExportOutcome::Kind::failed;
    outcome.message = kReportExportFailedPrefix + healthErrorText(std::current_exception());
  }
  co_return outcome;
}

}  // namespace tavrin
