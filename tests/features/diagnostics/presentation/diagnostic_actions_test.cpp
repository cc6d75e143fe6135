// The report as the screens get it, and saving it where the operator chooses.
#include "src/features/diagnostics/presentation/diagnostic_actions.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <regex>

#include "src/features/diagnostics/data/diagnostic_log.h"
#include "src/features/diagnostics/data/report_save_dialog.h"
#include "tests/features/diagnostics/presentation/health_checks_fixture.h"
#include "tests/support/peer_process.h"

using namespace tavrin;
using diagnostics_test::HealthFixture;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::Not;
using testing_support::awaitTask;
using testing_support::lineModel;

namespace {

class DiagnosticActions : public ::testing::Test, public HealthFixture {
 protected:
  DiagnosticActions() {
    container.overrideWith(reportSaveDialogProvider, [this](platform::state::Ref&) {
      return ReportSaveDialog([this](std::string name) { return dialog(std::move(name)); });
    });
  }
  // What the save dialog answers from now on.
  void answerDialogWith(ReportSaveDialog fn) { dialog = std::move(fn); }
  ReportSaveDialog dialog;
  std::string textOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  testing_support::TempDir files;
};

TEST_F(DiagnosticActions, TheReportHasTheChecksTheLinesAndNoSavedPassword) {
  startWith({{lineModel("a", {.user = "ana", .domain = "pbx.example"}, {.autoRegister = true}),
              "clave-de-ana"},
             {lineModel("b", {.user = "beto", .domain = "pbx.example"}), "abc"}});
  logDiagnostic("App", "alguien escribió clave-de-ana donde no debía");

  const std::string report = awaitTask(diagnosticReport(container));
  EXPECT_THAT(report, HasSubstr("\n== Estado ==\n"));
  EXPECT_THAT(report, HasSubstr("OK Motor SIP: liblinphone listo\n"));
  EXPECT_THAT(report, HasSubstr("== Líneas ==\nana@pbx.example:5060 udp · registered\n"
                                "beto@pbx.example:5060 udp · unregistered\n"));
  EXPECT_THAT(report, HasSubstr("alguien escribió ******** donde no debía"));
  EXPECT_THAT(report, Not(HasSubstr("clave-de-ana")));
  EXPECT_THAT(report, HasSubstr("Contraseñas: llavero del sistema\n"));
  platform::drainMicrotasks();
  EXPECT_FALSE(container.contains(healthChecksProvider))
      << "the checks the report waited for go once it is built";
}

TEST_F(DiagnosticActions, ChecksThatCannotBeEvaluatedLeaveTheirSectionOut) {
  notificationsEnabled = true;
  container.overrideWith(healthEnvironmentProvider, [](platform::state::Ref&) {
    return HealthEnvironment{[] {
                               return platform::Task<VelkiraOsNotificationStatus>::ready(
                                   VelkiraOsNotificationStatus::unknown);
                             },
                             []() -> bool { throw std::runtime_error("roto"); }};
  });
  const std::string report = awaitTask(diagnosticReport(container));
  EXPECT_THAT(report, Not(HasSubstr("== Estado ==")));
  EXPECT_THAT(report, HasSubstr("\n\n== Líneas ==\n(ninguna)\n"));
}

TEST_F(DiagnosticActions, SavesTheReportUnderTheSuggestedName) {
  std::string suggested;
  const std::string path = files.file("reporte.txt");
  answerDialogWith([&](std::string name) {
    suggested = name;
    return platform::Task<std::optional<std::string>>::ready(path);
  });
  const DiagnosticExportOutcome outcome = awaitTask(exportDiagnostics(container));
  EXPECT_EQ(outcome.kind, DiagnosticExportOutcome::Kind::saved);
  EXPECT_EQ(outcome.message, "Log exportado");
  EXPECT_THAT(suggested, MatchesRegex("tavrin-connect-diagnostico-[0-9]{8}-[0-9]{4}\\.txt"));
  EXPECT_THAT(textOf(path), ::testing::StartsWith("Tavrin Diduzav: log de diagnóstico\n"));
  EXPECT_THAT(textOf(path), HasSubstr("\n== liblinphone ==\n"));
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600) << "the report is its owner's only";
}

TEST_F(DiagnosticActions, ASavedReportReplacesAFileOthersCouldReadWithAnOwnerOnlyOne) {
  const std::string path = files.file("reporte.txt");
  std::ofstream(path) << "viejo";
  ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
  answerDialogWith([&](std::string) { return platform::Task<std::optional<std::string>>::ready(path); });
  const DiagnosticExportOutcome outcome = awaitTask(exportDiagnostics(container));
  EXPECT_EQ(outcome.kind, DiagnosticExportOutcome::Kind::saved);
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600);
  EXPECT_THAT(textOf(path), ::testing::StartsWith("Tavrin Diduzav: log de diagnóstico\n"));
}

TEST_F(DiagnosticActions, CancellingSavesNothingAndSaysNothing) {
  answerDialogWith(
      [](std::string) { return platform::Task<std::optional<std::string>>::ready(std::nullopt); });
  const DiagnosticExportOutcome outcome = awaitTask(exportDiagnostics(container));
  EXPECT_EQ(outcome.kind, DiagnosticExportOutcome::Kind::cancelled);
  EXPECT_EQ(outcome.message, "");
}

TEST_F(DiagnosticActions, ADialogOrWriteFailureIsTold) {
  answerDialogWith([](std::string) -> platform::Task<std::optional<std::string>> {
    throw std::runtime_error("no hay diálogo para elegir el archivo");
  });
  DiagnosticExportOutcome outcome = awaitTask(exportDiagnostics(container));
  EXPECT_EQ(outcome.kind, DiagnosticExportOutcome::Kind::failed);
  EXPECT_EQ(outcome.message, "No se pudo exportar: no hay diálogo para elegir el archivo");

  const std::string nowhere = files.file("no-existe/reporte.txt");
  answerDialogWith([nowhere](std::string) {
    return platform::Task<std::optional<std::string>>::ready(nowhere);
  });
  outcome = awaitTask(exportDiagnostics(container));
  EXPECT_EQ(outcome.kind, DiagnosticExportOutcome::Kind::failed);
  EXPECT_THAT(outcome.message, ::testing::StartsWith("No se pudo exportar: "));
  EXPECT_GT(outcome.message.size(), std::string("No se pudo exportar: ").size());
}

}  // namespace
