// The status screen and the log screen drawn and worked as an operator does:
// the checks as cards with their badges and fix buttons, the summary while the
// checks run again, the keyring fix failing, the live log newest first, and
// the report copied and exported.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <fstream>

#include "platform/async/manual_clock.h"
#include "src/features/account/data/secret_store_error.h"
#include "src/features/account/presentation/password_storage.h"
#include "src/features/diagnostics/data/diagnostic_log.h"
#include "src/features/diagnostics/data/report_save_dialog.h"
#include "src/features/diagnostics/widgets/diagnostic_log_screen.h"
#include "src/features/diagnostics/widgets/health_screen.h"
#include "tests/features/diagnostics/presentation/health_checks_fixture.h"
#include "tests/features/diagnostics/widgets/stand_in_stack_page.h"
#include "tests/support/peer_process.h"
#include "tests/support/ui/ui_env.h"
#include "tests/support/ui/ui_find.h"
#include "tests/support/ui/ui_input.h"
#include "tests/support/ui/ui_render.h"
#include "tests/support/ui/ui_window.h"
#include "velkira/src/ui/widgets/velkira_toast_view.h"

using namespace tavrin;
using diagnostics_test::HealthFixture;
using diagnostics_test::StandInStackPage;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using testing_support::click;
using testing_support::findByName;
using testing_support::findLabel;
using testing_support::lineModel;
using testing_support::runUntil;
using testing_support::UiWindow;

namespace {

// A keyring that refuses everything, as one that is not there does.
class AbsentKeyring : public SecretStore {
 public:
  platform::Task<std::optional<std::string>> read(std::string) override {
    throw SecretStoreError("no hay llavero");
  }
  platform::Task<void> write(std::string, std::string) override {
    throw SecretStoreError("no hay llavero");
  }
  platform::Task<void> remove(std::string) override { throw SecretStoreError("no hay llavero"); }
};

class DiagnosticsScreens : public ::testing::Test, public HealthFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testing_support::ensureUi()) << "no display (run under xvfb-run)";
  }

  // Audio broken, notifications without a service, the rest fine: one check
  // of each level.
  void oneOfEachLevel() {
    startWith({{lineModel("a", {.label = "Recepción"}, {.autoRegister = true}), "clave-a"},
               {lineModel("b", {.label = "Guardia nocturna"}, {.autoRegister = true}), "clave-b"}});
    engine->devices = {{"spk", "Parlante", false, true}};
    osStatus = VelkiraOsNotificationStatus::noService;
  }

  std::vector<std::string> cardTitles(const HealthScreen& screen) {
    std::vector<std::string> out;
    for (const auto& card : screen.cards())
      out.push_back(card->view().title + " " + card->view().badge);
    return out;
  }

  std::string toastText(StandInStackPage& page) {
    return page.root().toastView().shown() ? page.root().toastView().message() : "";
  }

  // The clock outlives the widgets: the toasts' timers are cancelled on it.
  std::unique_ptr<platform::ManualClock> clock = std::make_unique<platform::ManualClock>();
};

TEST_F(DiagnosticsScreens, StatusScreenShowsEachCheckWithItsBadgeAndFix) {
  oneOfEachLevel();
  for (auto [width, height] : {std::pair{1280, 720}, std::pair{1920, 1080}, std::pair{800, 600}}) {
    HealthScreen screen(container);
    StandInStackPage page(container, screen, screen.stackTitle(), true);
    UiWindow window(width, height);
    window.show(page.root());
    ASSERT_TRUE(runUntil([&] { return !screen.cards().empty(); }));
    window.settle();

    EXPECT_EQ(screen.stackTitle(), "Estado de la app");
    EXPECT_EQ(screen.summaryText(), "2 cosas para revisar");
    EXPECT_FALSE(screen.showsProgress());
    EXPECT_THAT(cardTitles(screen),
                ElementsAre("Audio No anda", "Notificaciones Revisar", "Motor SIP Bien",
                            "Líneas Bien", "Contraseñas SIP Bien"));
    EXPECT_NE(findLabel(screen, "No hay micrófono."), nullptr);
    EXPECT_NE(findLabel(screen,
                        "Cómo solucionarlo: Conectá un micrófono o auriculares y revisá "
                        "los permisos de micrófono del sistema."),
              nullptr);
    EXPECT_NE(findByName(screen, "Ver audio"), nullptr);
    EXPECT_NE(findLabel(screen, "2 de 2 registradas, ninguna con error"), nullptr);
    EXPECT_THAT(screen.logCardText(), HasSubstr(" eventos desde que se abrió la app."));
    for (const char* name : {"Volver a revisar", "Exportar", "Copiar", "Ver log"}) {
      EXPECT_NE(findByName(screen, name), nullptr) << name;
    }
    testing_support::writePng(window.window(), "diagnostics_status_" + std::to_string(width) + "x" +
                                                   std::to_string(height));
  }
}

TEST_F(DiagnosticsScreens, CheckingAgainKeepsTheSummaryAndShowsProgressInsteadOfTheCards) {
  oneOfEachLevel();
  HealthScreen screen(container);
  StandInStackPage page(container, screen, screen.stackTitle(), true);
  UiWindow window(1280, 720);
  window.show(page.root());
  ASSERT_TRUE(runUntil([&] { return !screen.cards().empty(); }));

  auto gate = engine->pauseNext("audioDevices");
  click(*findByName(screen, "Volver a revisar"));
  EXPECT_EQ(screen.summaryText(), "2 cosas para revisar");
  EXPECT_TRUE(screen.showsProgress());
  EXPECT_TRUE(screen.cards().empty() || !screen.cards().front()->is_visible() ||
              !screen.cards().front()->get_parent()->is_visible());

  engine->devices = {{"mic", "Micrófono", true, false}, {"spk", "Parlante", false, true}};
  gate.complete();
  ASSERT_TRUE(runUntil([&] { return !screen.showsProgress(); }));
  EXPECT_EQ(screen.summaryText(), "1 cosa para revisar");
  EXPECT_EQ(screen.cards().front()->view().title, "Notificaciones");
}

TEST_F(DiagnosticsScreens, BackToTheKeyringWithoutAKeyringTellsWhyAndTheCheckStays) {
  container.overrideWith(accountRepositoryProvider, [](platform::state::Ref&) {
    return AccountRepository::create(
        std::make_shared<AbsentKeyring>(), std::make_shared<MemorySecretStore>(),
        [] { return platform::Task<bool>::ready(true); },
        [](bool) { return platform::Task<void>::ready(); });
  });
  // A saved password in the file, which the keyring then refuses to take.
  startWith({{lineModel("a", {.label = "Recepción"}, {.autoRegister = true}), "clave-a"}});
  HealthScreen screen(container);
  StandInStackPage page(container, screen, screen.stackTitle(), true);
  UiWindow window(1280, 720);
  window.show(page.root());
  ASSERT_TRUE(runUntil(
      [&] { return !screen.cards().empty() && container.read(plainPasswordStorageProvider); }));
  ASSERT_TRUE(runUntil([&] { return findByName(screen, "Volver al llavero") != nullptr; }));

  click(*findByName(screen, "Volver al llavero"));
  ASSERT_TRUE(runUntil([&] { return !toastText(page).empty(); }));
  EXPECT_THAT(toastText(page), StartsWith("No se pudo usar el llavero: "));
  EXPECT_EQ(page.root().toastView().type(), ::ToastType::error);
  testing_support::settleApp();
  EXPECT_TRUE(container.read(plainPasswordStorageProvider));
  ASSERT_TRUE(runUntil([&] { return !screen.cards().empty(); }));
  bool stillWarning = false;
  for (const auto& card : screen.cards()) {
    if (card->view().title == "Contraseñas SIP")
      stillWarning = card->view().level == HealthLevel::warning;
  }
  EXPECT_TRUE(stillWarning);
}

TEST_F(DiagnosticsScreens, LogScreenShowsTheNewestLineFirstAndFollowsTheLog) {
  logDiagnostic("App", "primera línea de la prueba");
  DiagnosticLogScreen screen(container);
  StandInStackPage page(container, screen, screen.stackTitle(), false);
  UiWindow window(1280, 720);
  window.show(page.root());
  EXPECT_EQ(screen.stackTitle(), "Log de diagnóstico");
  EXPECT_FALSE(screen.showsEmptyNotice());
  EXPECT_NE(findLabel(screen,
                      "Lo que pasó desde que se abrió la app. Se borra al cerrarla. Al "
                      "exportar se suman el estado de las líneas y el log SIP, sin "
                      "contraseñas."),
            nullptr);

  logDiagnostic("SIP", "segunda línea de la prueba");
  ASSERT_TRUE(runUntil([&] { return screen.shownText().find("segunda") != std::string::npos; }));
  const std::string text = screen.shownText();
  EXPECT_LT(text.find("[SIP] segunda línea de la prueba"), text.find("[App] primera línea"));
  EXPECT_THAT(text, StartsWith(DiagnosticLog::instance().entries().back().toString()));
  for (int i = 0; i < 30; ++i)
    logDiagnostic("App", "[Tavrin Lines] registro de la línea " + std::to_string(i));
  window.settle();
  testing_support::writePng(window.window(), "diagnostics_log_1280x720");
}

TEST_F(DiagnosticsScreens, LogScreenAtFullHd) {
  for (int i = 0; i < 12; ++i)
    logDiagnostic(i % 3 ? "App" : "SIP", "evento número " + std::to_string(i));
  DiagnosticLogScreen screen(container);
  StandInStackPage page(container, screen, screen.stackTitle(), false);
  UiWindow window(1920, 1080);
  window.show(page.root());
  window.settle();
  testing_support::writePng(window.window(), "diagnostics_log_1920x1080");
}

TEST_F(DiagnosticsScreens, CopyPutsTheReportOnTheClipboardAndExportSavesIt) {
  startWith({{lineModel("a", {.user = "ana"}, {.autoRegister = true}), "clave-secreta"}});
  testing_support::TempDir files;
  const std::string path = files.file("reporte.txt");
  container.overrideWith(reportSaveDialogProvider, [path](platform::state::Ref&) {
    return ReportSaveDialog(
        [path](std::string) { return platform::Task<std::optional<std::string>>::ready(path); });
  });
  DiagnosticLogScreen screen(container);
  StandInStackPage page(container, screen, screen.stackTitle(), false);
  UiWindow window(1280, 720);
  window.show(page.root());

  click(*findByName(screen, "Copiar"));
  ASSERT_TRUE(runUntil([&] { return toastText(page) == "Log copiado"; }));
  const std::string copied = Gtk::Clipboard::get(GDK_SELECTION_CLIPBOARD)->wait_for_text();
  EXPECT_THAT(copied, StartsWith("Tavrin Diduzav: log de diagnóstico\n"));
  EXPECT_THAT(copied, HasSubstr("ana@pbx:5060 udp · registered"));
  EXPECT_EQ(copied.find("clave-secreta"), std::string::npos);

  click(*findByName(screen, "Exportar"));
  ASSERT_TRUE(runUntil([&] { return toastText(page) == "Log exportado"; }));
  std::ifstream in(path);
  const std::string saved((std::istreambuf_iterator<char>(in)), {});
  EXPECT_THAT(saved, StartsWith("Tavrin Diduzav: log de diagnóstico\n"));
  EXPECT_EQ(saved.find("clave-secreta"), std::string::npos);
}

}  // namespace
