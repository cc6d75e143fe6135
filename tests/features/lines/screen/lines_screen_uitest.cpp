// The lines screen where the operator sees it: the real navigation shell on a
// fake engine, its "Líneas" section showing the stored lines in their
// registration states, the chips filtering them, a row's mode action and its
// toast, the narrow window's rows, and pictures at both window sizes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/async/main_context.h"
#include "src/features/account/data/memory_secret_store.h"
#include "src/features/account/presentation/accounts_notifier.h"
#include "src/features/centrals/data/centrals_notifier.h"
#include "src/features/history/data/call_history_notifier.h"
#include "src/features/lines/data/line_modes_repository.h"
#include "src/features/lines/presentation/lines_controller.h"
#include "src/features/lines/presentation/show_details_notifier.h"
#include "src/features/lines/widgets/line_row.h"
#include "src/features/lines/widgets/lines_screen.h"
#include "src/features/shell/widgets/main_navigation_shell.h"
#include "tests/support/app_container.h"
#include "tests/support/fake_sip_engine.h"
#include "tests/support/run_loop.h"
#include "tests/support/test_lines.h"
#include "tests/support/ui/ui_env.h"
#include "tests/support/ui/ui_find.h"
#include "tests/support/ui/ui_input.h"
#include "tests/support/ui/ui_render.h"
#include "tests/support/ui/ui_window.h"
#include "tests/velkira/storage/storage_test_env.h"

namespace tavrin {
namespace {

using namespace testing_support;
using testing::ElementsAre;

class LinesScreenInShell : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ensureUi()) << "no display (run under xvfb-run)";
    useEngine(container, engine);
    useKeyringOnly(container, keyring);
    Central north;
    north.id = "pbx-n";
    north.name = "Sede Norte";
    north.domain = "pbx";
    awaitTask(container.notifier(centralsProvider).save(north));
    awaitTask(container.notifier(callHistoryProvider).firstLoad());
  }
  void TearDown() override {
    shell.reset();
    settleApp();
    container.dispose();
    platform::drainMicrotasks();
  }

  void seed(std::vector<SipAccountModel> lines) {
    std::map<std::string, std::string> passwords;
    for (const auto& l : lines) passwords[l.account().id] = "pw";
    ASSERT_TRUE(awaitTask(container.notifier(accountsProvider)
                              .import(std::move(lines), std::move(passwords), false))
                    .isSuccess());
    settleApp();
  }
  void seedThree() {
    seed({lineModel("a", {.label = "Recepción", .tags = {"Ventas"}}, {.centralId = "pbx-n"}),
          lineModel("b", {.label = "Depósito"}, {.centralId = "pbx-n"}),
          lineModel("c", {.label = "Guardia", .tags = {"Soporte"}}, {.centralId = "pbx-n"})});
  }
  // The shell in a window, showing the lines section.
  LinesScreen& open(UiWindow& window) {
    shell = std::make_unique<MainNavigationShell>(container);
    window.show(*shell);
    shell->goTo(AppSection::lines);
    window.settle();
    settleApp();
    window.settle();
    LinesScreen* screen = findFirst<LinesScreen>(window.window(), true);
    EXPECT_NE(screen, nullptr) << "the lines section shows the lines screen";
    return *screen;
  }
  std::vector<std::string> shownRows(LinesScreen& screen) {
    std::vector<std::string> out;
    for (LineRow* r : findAll<LineRow>(screen, true)) out.push_back(r->view().title);
    return out;
  }
  LineRow* row(LinesScreen& screen, const std::string& title) {
    for (LineRow* r : findAll<LineRow>(screen)) {
      if (r->view().title == title) return r;
    }
    return nullptr;
  }
  // On tablet sizes the search and chips fold behind a toggle.
  void unfold(LinesScreen& screen, UiWindow& window) {
    if (Gtk::Widget* toggle = findByName(screen, CollapsibleFilters::kExpandTooltip)) {
      click(*toggle);
      step(window);
    }
  }
  Gtk::Widget& named(Gtk::Widget& root, const std::string& name) {
    Gtk::Widget* w = findByName(root, name);
    if (!w) {
      ADD_FAILURE() << "nothing shown is named " << name;
      static Gtk::Button none;
      return none;
    }
    return *w;
  }
  void step(UiWindow& window) {
    settleApp();
    window.settle();
  }

  StorageTestEnv env;
  std::shared_ptr<MemorySecretStore> keyring = std::make_shared<MemorySecretStore>();
  std::shared_ptr<FakeSipEngine> engine = std::make_shared<FakeSipEngine>();
  platform::state::Container container;
  std::unique_ptr<MainNavigationShell> shell;
};

TEST_F(LinesScreenInShell, ShowsTheLinesInTheirStatesFiltersThemAndSwitchesAMode) {
  seedThree();
  UiWindow window(1280, 720);
  LinesScreen& screen = open(window);
  engine->setRegistration("a", RegistrationState::registered());
  engine->setRegistration("b", RegistrationState::failed("403 Forbidden"));
  engine->setRegistration("c", RegistrationState::unregistered());
  step(window);
  unfold(screen, window);

  EXPECT_THAT(shownRows(screen), ElementsAre("Depósito", "Guardia", "Recepción"));
  ASSERT_NE(row(screen, "Recepción"), nullptr);
  EXPECT_EQ(accessibleName(*row(screen, "Recepción")), "Recepción");
  EXPECT_NE(findByName(screen, "Registrada"), nullptr) << "the avatar of a registered line";
  EXPECT_NE(findByName(screen, "Error: 403 Forbidden"), nullptr);
  EXPECT_NE(findByName(screen, "Sin registrar"), nullptr);
  EXPECT_NE(findByName(screen, "Registradas (1)"), nullptr);
  EXPECT_NE(findByName(screen, "Con error (1)"), nullptr);

  // A chip filters; the counts stay over every line.
  click(named(screen, "Con error (1)"));
  step(window);
  EXPECT_THAT(shownRows(screen), ElementsAre("Depósito"));
  EXPECT_NE(findByName(screen, "Todas (3)"), nullptr);
  click(named(screen, "Sin registrar (1)"));
  step(window);
  EXPECT_THAT(shownRows(screen), ElementsAre("Guardia"));
  click(named(screen, "Todas (3)"));
  step(window);

  // The search, then a tag chip.
  typeText(named(screen, LinesScreenModel::kSearchHint), "sede NORTE");
  step(window);
  EXPECT_EQ(shownRows(screen).size(), 3u);
  click(named(screen, "Borrar búsqueda"));
  click(named(screen, "Etiqueta Soporte"));
  step(window);
  EXPECT_THAT(shownRows(screen), ElementsAre("Guardia"));
  click(named(screen, "Etiqueta Soporte"));
  step(window);
  EXPECT_EQ(shownRows(screen).size(), 3u);

  // A row's mode action: the toast, and the line-mode service declines the next call.
  const int madeBefore = screen.rowsMade();
  LineRow* reception = row(screen, "Recepción");
  Gtk::Widget* dnd = findByName(*reception, "No molestar");
  ASSERT_NE(dnd, nullptr);
  click(*dnd);
  step(window);
  EXPECT_NE(findLabel(window.window(), "Recepción: No molestar"), nullptr);
  EXPECT_EQ(container.read(lineModeProvider("a")), LineMode::doNotDisturb);
  const SipCall call = engine->incomingCall("a", "sip:300@pbx");
  step(window);
  EXPECT_THAT(engine->commandsOf("hangup"), ElementsAre("hangup(" + call.id + ", true)"));
  EXPECT_EQ(screen.rowsMade(), madeBefore) << "rows are updated, not made again";
  EXPECT_EQ(row(screen, "Recepción"), reception);
}

TEST_F(LinesScreenInShell, BulkRegisterOfThreeWithOneFailureIsToldOnce) {
  seed({lineModel("a", {.label = "Recepción"}), lineModel("b", {.label = "Depósito"}),
        lineModel("c", {.label = "Guardia"})});
  engine->failNext("registerAccount", "503 Service Unavailable");
  UiWindow window(1280, 720);
  awaitTask(container.notifier(visibleLineActionsProvider).setVisible(LineAction::select, true));
  LinesScreen& screen = open(window);
  unfold(screen, window);
  click(named(*row(screen, "Recepción"), "Seleccionar"));
  step(window);
  // In selection mode the rows show their checkboxes; "Todas" adds the rest.
  EXPECT_NE(findLabel(screen, "1 seleccionadas"), nullptr);
  EXPECT_NE(findByName(screen, "Seleccionar Guardia"), nullptr);
  click(named(screen, "Todas"));
  step(window);
  EXPECT_NE(findLabel(screen, "3 seleccionadas"), nullptr);
  click(named(screen, "Registrar"));
  step(window);
  EXPECT_NE(findLabel(window.window(), "Registradas: 2 de 3"), nullptr);
  EXPECT_EQ(findLabel(screen, "3 seleccionadas"), nullptr) << "the selection is gone";
}

TEST_F(LinesScreenInShell, ANarrowWindowKeepsOnlyTheCallActionInTheRow) {
  seedThree();
  awaitTask(container.notifier(visibleLineActionsProvider).setVisible(LineAction::edit, true));
  UiWindow window(639, 720);
  LinesScreen& screen = open(window);
  step(window);
  LineRow* reception = row(screen, "Recepción");
  ASSERT_NE(reception, nullptr);
  EXPECT_NE(findByName(*reception, "Llamar desde esta línea"), nullptr);
  EXPECT_EQ(findByName(*reception, "No molestar"), nullptr);
  EXPECT_EQ(findByName(*reception, "Editar"), nullptr);
  EXPECT_NE(findByName(*reception, "Más acciones"), nullptr);
  window.resize(1280, 720);
  step(window);
  EXPECT_NE(findByName(*reception, "No molestar"), nullptr);
  EXPECT_NE(findByName(*reception, "Editar"), nullptr);
}

TEST_F(LinesScreenInShell, Pictures) {
  std::vector<SipAccountModel> lines;
  const char* names[] = {"Recepción", "Depósito", "Guardia",        "Ventas 1",
                         "Ventas 2",  "Soporte",  "Administración", "Gerencia",
                         "Cocina",    "Portería", "Laboratorio",    "Mesa de ayuda"};
  for (int i = 0; i < 12; ++i) {
    std::vector<std::string> tags;
    if (i % 3 == 0) tags.push_back("Ventas");
    if (i % 4 == 1) tags.push_back("Soporte");
    lines.push_back(lineModel("l" + std::to_string(i),
                              {.user = std::to_string(201 + i), .label = names[i], .tags = tags},
                              {.centralId = "pbx-n"}));
  }
  seed(std::move(lines));
  for (int w : {1280, 1920}) {
    const int h = w == 1280 ? 720 : 1080;
    UiWindow window(w, h);
    LinesScreen& screen = open(window);
    const RegistrationState states[] = {
        RegistrationState::registered(), RegistrationState::registered(),
        RegistrationState::registering(), RegistrationState::failed("408 Request Timeout"),
        RegistrationState::unregistered()};
    for (int i = 0; i < 12; ++i) engine->setRegistration("l" + std::to_string(i), states[i % 5]);
    if (w == 1280) {
      engine->incomingCall("l0", "sip:300@pbx");
      const SipCall talk = engine->incomingCall("l1", "sip:301@pbx");
      engine->connect(talk.id);
    }
    step(window);
    writePng(window.window(), "lines-" + std::to_string(w) + "x" + std::to_string(h));
    screen.model().toggleDetails();
    step(window);
    writePng(window.window(), "lines-details-" + std::to_string(w) + "x" + std::to_string(h));
    screen.model().toggleDetails();
    step(window);
    shell.reset();
    step(window);
  }
}

}  // namespace
}  // namespace tavrin
