// The lines screen where the operator sees it: the real navigation shell on a
// fake engine, its "Líneas" section showing the stored lines in their
// registration states, the chips filtering them, a row's mode action and its
// toast, the narrow window's rows, the tag screen its selection opens, the
// line actions screen of the settings section, what a line opens, and
// pictures at the operator's three window sizes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <gtkmm.h>
#include <optional>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/async/main_context.h"
#include "src/features/account/data/memory_secret_store.h"
#include "src/features/account/presentation/accounts_notifier.h"
#include "src/features/audio/data/audio_settings_notifier.h"
#include "src/features/autoanswer/data/auto_answer_repository.h"
#include "src/features/call/presentation/call_colors.h"
#include "src/features/call/presentation/calls_panel_state.h"
#include "src/features/centrals/data/centrals_notifier.h"
#include "src/features/history/data/call_history_notifier.h"
#include "src/features/lines/data/line_modes_repository.h"
#include "src/features/lines/presentation/line_actions_screen_model.h"
#include "src/features/lines/presentation/lines_controller.h"
#include "src/features/lines/presentation/show_details_notifier.h"
#include "src/features/lines/widgets/line_actions_screen.h"
#include "src/features/lines/widgets/line_icons.h"
#include "src/features/lines/widgets/line_row.h"
#include "src/features/lines/widgets/lines_screen.h"
#include "src/features/lines/widgets/tag_lines_screen.h"
#include "src/features/outgoing/presentation/line_picker.h"
#include "src/features/shell/presentation/shell_model.h"
#include "src/features/shell/widgets/main_navigation_shell.h"
#include "tests/support/app_container.h"
#include "tests/support/fake_sip_engine.h"
#include "tests/support/run_loop.h"
#include "tests/support/test_lines.h"
#include "tests/support/ui/ui_env.h"
#include "tests/support/ui/ui_find.h"
#include "tests/support/ui/ui_input.h"
#include "tests/support/ui/ui_layout_check.h"
#include "tests/support/ui/ui_render.h"
#include "tests/support/ui/ui_window.h"
#include "tests/velkira/storage/storage_test_env.h"
#include "velkira/src/ui/navigation/velkira_nav.h"
#include "velkira/src/ui/widgets/velkira_icon_view.h"
#include "velkira/src/ui/widgets/velkira_modal.h"
#include "velkira/src/ui/widgets/velkira_modal_layer.h"

namespace tavrin {
namespace {

using namespace testing_support;
using testing::ElementsAre;
using testing::UnorderedElementsAreArray;

// Each test seeds lines, opens the shell in a window of its own, pushes registrations and calls
// through the fake engine, lets the app settle with step() and then looks widgets up by the name a
// screen reader would get. Everything the screens read or store goes through the one container, so
// a test can check a result both on screen and in the providers. The window is local to the test
// body and is gone before TearDown runs; the shell is a member and lives until then.
class LinesScreenInShell : public ::testing::Test {
 protected:
  // The engine and the keyring are handed to the container before its first notifier is touched.
  // The central is saved here because the seeded lines point at it by the id "pbx-n", and its name
  // is what the search and the central menu show. A failed assertion here keeps the test body from
  // running.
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
  // The order matters: the shell is built on the container, so it goes first, the work it leaves
  // behind is settled, and only then is the container disposed. The last drain runs the microtasks
  // that disposing may have queued.
  void TearDown() override {
    shell.reset();
    settleApp();
    container.dispose();
    platform::drainMicrotasks();
  }

  // Adds lines to those already stored, so a test may call it again later: the central chip test
  // seeds a fourth line this way. Every line gets the password "pw"; a test that needs a line
  // without one must call import itself. A failed import ends only this helper, not the test that
  // called it.
  void seed(std::vector<SipAccountModel> lines) {
    std::map<std::string, std::string> passwords;
    // The passwords are keyed by account id, so this loop has to run before the lines are moved
    // into the import.
    for (const auto& l : lines) passwords[l.account().id] = "pw";
    ASSERT_TRUE(awaitTask(container.notifier(accountsProvider)
                              .import(std::move(lines), std::move(passwords), false))
                    .isSuccess());
    settleApp();
  }
  // The common board: line a has the tag "Ventas", c has "Soporte" and b has none, all three in
  // "Sede Norte". Many expected counts and row lists below rest on exactly these values, so a
  // change here reaches most of the tests.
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
  // The titles come in the order the widgets are found, so a test can check the order of the rows
  // with ElementsAre as well as which ones are there.
  std::vector<std::string> shownRows(LinesScreen& screen) {
    std::vector<std::string> out;
    for (LineRow* r : findAll<LineRow>(screen, true)) out.push_back(r->view().title);
    return out;
  }
  // Gives null when no row has the title, and the first match when several do; the boards seeded
  // here have no repeated titles. Tests keep the pointer across steps where they want to prove
  // that a row is updated in place.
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
  // A missing widget is recorded as a failure, but the test goes on: the caller gets a spare
  // button that stands in no window, so a click on it does no harm and later checks still report.
  // The button is static, so it is made only at the first miss, when GTK is already running.
  Gtk::Widget& named(Gtk::Widget& root, const std::string& name) {
    Gtk::Widget* w = findByName(root, name);
    if (!w) {
      ADD_FAILURE() << "nothing shown is named " << name;
      static Gtk::Button none;
      return none;
    }
    return *w;
  }
  // App first, window second: state changes have to reach the widgets before the window is laid
  // out again. Some tests take two steps in a row after a call or a flick, before they read the
  // final state.
  void step(UiWindow& window) {
    settleApp();
    window.settle();
  }
  // Scrolls the scrolled window w stands in until w is in view, as the
  // operator would before clicking it.
  void scrollTo(Gtk::Widget& w, UiWindow& window) {
    for (Gtk::Widget* p = w.get_parent(); p; p = p->get_parent()) {
      auto* scroller = dynamic_cast<Gtk::ScrolledWindow*>(p);
      if (!scroller) continue;
      // GTK puts a child that cannot scroll by itself into a viewport, so the real content is one
      // level further down. The position of w has to be measured against that content, since
      // measured against the viewport it would change with the scrolling.
      auto* viewport = dynamic_cast<Gtk::Bin*>(scroller->get_child());
      Gtk::Widget* content = viewport ? viewport->get_child() : nullptr;
      int x = 0, y = 0;
      if (!content || !w.translate_coordinates(*content, 0, 0, x, y)) return;
      auto adjustment = scroller->get_vadjustment();
      // Leaves 40 pixels above w, held between the top and the furthest scroll. With an upper of
      // 900 and a page of 500, y = 300 scrolls to 260, y = 700 stops at 400 instead of 660, and y
      // = 20 gives 0 instead of -20.
      adjustment->set_value(std::max(
          0.0, std::min<double>(y - 40, adjustment->get_upper() - adjustment->get_page_size())));
      step(window);
      return;
    }
  }
  // Reads the stored accounts, not the screen. An unknown id and a line without tags both give an
  // empty list.
  std::vector<std::string> tagsOf(const std::string& id) {
    for (const SipAccountModel& m : container.read(accountsProvider)) {
      if (m.account().id == id) return m.account().tags;
    }
    return {};
  }

  // Members are built in this order and destroyed in reverse, so the storage environment is there
  // before the container and outlasts it, and the shell, declared last, would go first.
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
  // The states arrive after the screen is open, so the rows and chips checked below have had to
  // follow live changes rather than be built with them.
  engine->setRegistration("a", RegistrationState::registered());
  engine->setRegistration("b", RegistrationState::failed("403 Forbidden"));
  engine->setRegistration("c", RegistrationState::unregistered());
  step(window);
  unfold(screen, window);

  // The lines were seeded as Recepción, Depósito, Guardia; the board shows them by title, so this
  // also checks the sorting.
  EXPECT_THAT(shownRows(screen), ElementsAre("Depósito", "Guardia", "Recepción"));
  ASSERT_NE(row(screen, "Recepción"), nullptr);
  EXPECT_EQ(accessibleName(*row(screen, "Recepción")), "Recepción");
  // The avatar's accessible name is the line's status in words, and for a failed line it carries
  // the reason the engine gave.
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
  // No title contains the typed words: all three rows match through their central "Sede Norte",
  // with upper and lower case treated alike.
  EXPECT_EQ(shownRows(screen).size(), 3u);
  click(named(screen, "Borrar búsqueda"));
  click(named(screen, "Etiqueta Soporte"));
  step(window);
  EXPECT_THAT(shownRows(screen), ElementsAre("Guardia"));
  // A second click on the same tag chip lifts its filter, which brings all three rows back.
  click(named(screen, "Etiqueta Soporte"));
  step(window);
  EXPECT_EQ(shownRows(screen).size(), 3u);

  // A row's mode action: the toast, and the line-mode service declines the next call.
  const int madeBefore = screen.rowsMade();
  LineRow* reception = row(screen, "Recepción");
  // Looked up inside the one row, because the other rows offer an action of the same name.
  Gtk::Widget* dnd = findByName(*reception, "No molestar");
  ASSERT_NE(dnd, nullptr);
  click(*dnd);
  step(window);
  EXPECT_NE(findLabel(window.window(), "Recepción: No molestar"), nullptr);
  EXPECT_EQ(container.read(lineModeProvider("a")), LineMode::doNotDisturb);
  const SipCall call = engine->incomingCall("a", "sip:300@pbx");
  step(window);
  // ElementsAre asks for exactly one hangup command, so a call declined twice, or another call
  // hung up as well, would fail here too.
  EXPECT_THAT(engine->commandsOf("hangup"), ElementsAre("hangup(" + call.id + ", true)"));
  EXPECT_EQ(screen.rowsMade(), madeBefore) << "rows are updated, not made again";
  // The counter shows that no row was made, and the same pointer shows that this row is still the
  // one standing for the line.
  EXPECT_EQ(row(screen, "Recepción"), reception);
}

// A board of many lines comes a part per step of the main loop: the first
// step makes only its share of the rows; a search typed before the rest came
// narrows what is made, and every line is then listed once, in the board's
// order.
TEST_F(LinesScreenInShell, ABoardOfManyLinesComesInPartsAndListsEveryLineOnceInOrder) {
  std::vector<SipAccountModel> lines;
  // The ids run from m0 to m69 and the titles from "Línea 1" to "Línea 70", so a title's number is
  // one above its id's: m4 is "Línea 5".
  for (int i = 0; i < 70; ++i) {
    lines.push_back(lineModel("m" + std::to_string(i), {.label = "Línea " + std::to_string(i + 1)},
                              {.centralId = "pbx-n"}));
  }
  seed(std::move(lines));
  // The expected titles are taken from the view the screen was given, so the test compares the
  // widgets with the view's own order and does not have to spell out how "Línea 10" sorts against
  // "Línea 2".
  auto titles = [](const LinesScreenView& view) {
    std::vector<std::string> out;
    for (const LineRowView& r : view.rows) out.push_back(r.title);
    return out;
  };

  UiWindow window(1280, 720);
  // The screen stands alone here, without the shell, so that its row count can be read straight
  // after construction, before the main loop has had a turn to add the next part.
  LinesScreen screen(container);
  EXPECT_EQ(screen.rowsShown(), LinesScreen::kRowsPerStep) << "the first step makes a part";
  // Set before the first step, while most rows are still to be made: the remaining parts must
  // follow the new filter and not the list they started from.
  screen.model().setQuery("línea 5");
  window.show(screen);
  step(window);
  // "línea 5" is contained in "Línea 5" and in "Línea 50" to "Línea 59", so 1 + 10 = 11 rows.
  // "Línea 15" does not match, as its 5 does not follow the space.
  ASSERT_EQ(screen.view().rows.size(), 11u);
  EXPECT_EQ(shownRows(screen), titles(screen.view()));

  screen.model().setQuery("");
  step(window);
  ASSERT_EQ(screen.view().rows.size(), 70u);
  EXPECT_EQ(shownRows(screen), titles(screen.view()));
  EXPECT_EQ(screen.rowsShown(), 70u);
  // The screen was declared after the window, so it is destroyed first; it is taken out of the
  // window before that happens.
  window.window().remove();
}

// On the operators' Spanish desktop, whose decimal point is a comma (the ui
// label runs under es_AR.UTF-8), the rows keep their looks: a registered
// line's icon is green, an unregistered one's is not, and a ringing row is
// tinted, as their stylesheet says.
TEST_F(LinesScreenInShell, TheRowsKeepTheirColoursOnASpanishDesktop) {
  // Guards the test's own premise. Under a locale with a decimal point the test would pass without
  // proving anything: what it protects against is a number such as 0.22 being written as "0,22"
  // into a stylesheet, where CSS does not accept it.
  char probe[16];
  std::snprintf(probe, sizeof probe, "%.1f", 1.5);
  ASSERT_STREQ(probe, "1,5") << "the ui label runs under LC_ALL=es_AR.UTF-8";
  seedThree();
  UiWindow window(1280, 720);
  LinesScreen& screen = open(window);
  engine->setRegistration("a", RegistrationState::registered());
  engine->setRegistration("b", RegistrationState::registered());
  engine->setRegistration("c", RegistrationState::unregistered());
  engine->incomingCall("b", "sip:300@pbx");
  step(window);
  step(window);
  // All the colours below are read from this one picture, so everything that should show in it has
  // to be settled before this line.
  const auto shot = render(window.window());
  writePng(window.window(), "lines_es_AR_1280x720");
  // Whether any pixel of w, in the window's picture, is near colour c.
  auto inks = [&](Gtk::Widget& w, VelkiraColor c) {
    int x0 = 0, y0 = 0;
    w.translate_coordinates(window.window(), 0, 0, x0, y0);
    for (int y = y0; y < y0 + w.get_allocated_height(); ++y) {
      for (int x = x0; x < x0 + w.get_allocated_width(); ++x) {
        const VelkiraColor p = pixelAt(shot, x, y);
        if (std::abs(p.red() - c.red()) < 24 && std::abs(p.green() - c.green()) < 24 &&
            std::abs(p.blue() - c.blue()) < 24)
          return true;
      }
    }
    return false;
  };
  // The row's own background, above its content.
  auto background = [&](Gtk::Widget& row) {
    int x = 0, y = 0;
    row.translate_coordinates(window.window(), row.get_allocated_width() / 2, 2, x, y);
    return pixelAt(shot, x, y);
  };
  const VelkiraColor green = *registrationColor(RegistrationStatus::registered);
  LineRow* registered = row(screen, "Recepción");
  LineRow* ringing = row(screen, "Depósito");
  LineRow* unregistered = row(screen, "Guardia");
  // All three are checked before use, since row() gives null for a title that is not on the board.
  ASSERT_TRUE(registered && ringing && unregistered);
  Gtk::Widget* registeredIcon = findByName(*registered, "Registrada");
  Gtk::Widget* unregisteredIcon = findByName(*unregistered, "Sin registrar");
  ASSERT_TRUE(registeredIcon && unregisteredIcon);
  EXPECT_TRUE(inks(*registeredIcon, green)) << "a registered line's icon is green";
  EXPECT_FALSE(inks(*unregisteredIcon, green)) << "an unregistered line's is not";
  const VelkiraColor plain = background(*registered);
  const VelkiraColor tinted = background(*ringing);
  // alpha(#3c80b4, 0.22) over the pane against alpha(#3c80b4, 0.04).
  EXPECT_LT(tinted.red() + 20, plain.red())
      << "the ringing row is tinted: " << tinted << " against " << plain;
  // Tells a blue tint from a mere darkening. With the same white pane, blue is about 255 × 0.78 +
  // 180 × 0.22 = 238 against a red of 212, which is 26 apart; a grey shade would leave the two
  // equal.
  EXPECT_GT(tinted.blue(), tinted.red() + 20) << "in blue: " << tinted;
}

TEST_F(LinesScreenInShell, BulkRegisterOfThreeWithOneFailureIsToldOnce) {
  seed({lineModel("a", {.label = "Recepción"}), lineModel("b", {.label = "Depósito"}),
        lineModel("c", {.label = "Guardia"})});
  // One registration is set to fail. With three lines selected, the single toast has to count the
  // other two, "2 de 3", instead of reporting each line by itself.
  engine->failNext("registerAccount", "503 Service Unavailable");
  UiWindow window(1280, 720);
  // Selecting is not among the actions a row shows by default, so it is switched on before the
  // shell opens; otherwise the row would have no "Seleccionar" button to click.
  awaitTask(container.notifier(visibleLineActionsProvider).setVisible(LineAction::select, true));
  LinesScreen& screen = open(window);
  unfold(screen, window);
  // Outside selection mode the row's button is called just "Seleccionar". Once a line is selected
  // the rows offer checkboxes named after their line, such as "Seleccionar Guardia", and a test
  // has to use the name that fits the mode.
  click(named(*row(screen, "Recepción"), "Seleccionar"));
  step(window);
  // In selection mode the rows show their checkboxes; "Todas" adds the rest.
  EXPECT_NE(findLabel(screen, "1 seleccionadas"), nullptr);
  EXPECT_NE(findByName(screen, "Seleccionar Guardia"), nullptr);
  // The selection's own button has the bare name; the filter chip of the same word carries its
  // count, as in "Todas (3)".
  click(named(screen, "Todas"));
  step(window);
  EXPECT_NE(findLabel(screen, "3 seleccionadas"), nullptr);
  click(named(screen, "Registrar"));
  step(window);
  EXPECT_NE(findLabel(window.window(), "Registradas: 2 de 3"), nullptr);
  // The selection is dropped even though one of the three lines failed to register.
  EXPECT_EQ(findLabel(screen, "3 seleccionadas"), nullptr) << "the selection is gone";
}

// A line's switch shows what the line is, whatever the operator flicked: one
// without its password cannot connect, says so and stays drawn off; one with
// it goes off and on with the switch.
TEST_F(LinesScreenInShell, ALinesSwitchShowsItsRealStateAfterAFlickThatWasNotTaken) {
  // Imported directly and not through seed(), which would give both lines a password: only line a
  // has one here.
  ASSERT_TRUE(awaitTask(container.notifier(accountsProvider)
                            .import({lineModel("a", {.label = "Recepción"}),
                                     lineModel("b", {.label = "Depósito"})},
                                    {{"a", "pw"}}, false))
                  .isSuccess());
  settleApp();
  UiWindow window(1280, 720);
  LinesScreen& screen = open(window);
  step(window);
  // Finds the row again by title and takes its first switch. Null stands for both a missing row
  // and a row without a switch, so the assertion after each use covers the two cases.
  auto lineSwitch = [&](const std::string& title) -> Gtk::Switch* {
    LineRow* r = row(screen, title);
    if (!r) return nullptr;
    std::vector<Gtk::Switch*> all = findAll<Gtk::Switch>(*r);
    return all.empty() ? nullptr : all.front();
  };
  Gtk::Switch* without = lineSwitch("Depósito");
  ASSERT_NE(without, nullptr);
  ASSERT_FALSE(without->get_active());
  EXPECT_EQ(accessibleName(*without), "Inactiva: activar");
  // Setting the property changes the switch the way a flick does, so for a moment it is drawn on.
  // The checks come after two steps, when the refused attempt has had time to put it back.
  without->set_active(true);  // the operator's flick
  step(window);
  step(window);
  EXPECT_NE(findLabel(window.window(), std::string("Depósito: ") + kPasswordMissing), nullptr);
  EXPECT_FALSE(without->get_active()) << "the line did not connect: its switch is off";
  EXPECT_EQ(accessibleName(*without), "Inactiva: activar");

  Gtk::Switch* with = lineSwitch("Recepción");
  ASSERT_NE(with, nullptr);
  with->set_active(false);
  step(window);
  EXPECT_FALSE(with->get_active());
  with->set_active(true);
  step(window);
  step(window);
  // Read after two steps, so it is the line's settled state that is checked and not just the
  // position the flick left behind.
  EXPECT_TRUE(with->get_active()) << "a line with its password connects and stays on";
  EXPECT_EQ(accessibleName(*with), "Activa: desactivar");
}

TEST_F(LinesScreenInShell, ANarrowWindowKeepsOnlyTheCallActionInTheRow) {
  seedThree();
  // Editing is chosen for the rows, so its absence below can only come from the width of the
  // window and not from the settings.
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
  // The same row pointer is used after the resize: the row has to take up its inline actions again
  // in place, with no new row made for the wider layout.
  window.resize(1280, 720);
  step(window);
  EXPECT_NE(findByName(*reception, "No molestar"), nullptr);
  EXPECT_NE(findByName(*reception, "Editar"), nullptr);
}

TEST_F(LinesScreenInShell, EveryFilterChipCountsOverAllLinesAndShowsItsOwn) {
  seed({lineModel("a", {.label = "Recepción"}), lineModel("b", {.label = "Depósito"}),
        lineModel("c", {.label = "Guardia"}), lineModel("d", {.label = "Cocina"}),
        lineModel("e", {.label = "Portería"}), lineModel("f", {.label = "Soporte"})});
  UiWindow window(1920, 1080);
  LinesScreen& screen = open(window);
  // Three lines are registered, and two of those then get a call. A line with a call still counts
  // as registered, so the chips add up to 1 + 1 + 3 + 1 + 1 = 7 over six lines: a and b are
  // counted twice, and f, still registering, has no chip but "Todas".
  for (const char* id : {"a", "b", "c"})
    engine->setRegistration(id, RegistrationState::registered());
  engine->setRegistration("d", RegistrationState::failed("408 Request Timeout"));
  engine->setRegistration("e", RegistrationState::unregistered());
  engine->setRegistration("f", RegistrationState::registering());
  engine->incomingCall("a", "sip:300@pbx");
  // The call on line b is answered at once, so b is in a call while a keeps ringing.
  engine->connect(engine->incomingCall("b", "sip:301@pbx").id);
  step(window);
  unfold(screen, window);

  // Each line: what its avatar says, and the colour of its icon.
  const struct {
    const char* title;
    const char* status;
    // Kept apart from the status text because the two can differ: Recepción says "Sonando" since a
    // call is ringing, but its icon keeps the colour of a registered line.
    RegistrationStatus registration;
  } lines[] = {
      {"Recepción", "Sonando", RegistrationStatus::registered},
      {"Depósito", "En llamada", RegistrationStatus::registered},
      {"Guardia", "Registrada", RegistrationStatus::registered},
      {"Cocina", "Error: 408 Request Timeout", RegistrationStatus::failed},
      {"Portería", "Sin registrar", RegistrationStatus::unregistered},
      {"Soporte", "Registrando…", RegistrationStatus::registering},
  };
  for (const auto& l : lines) {
    SCOPED_TRACE(l.title);
    LineRow* r = row(screen, l.title);
    ASSERT_NE(r, nullptr);
    // The avatar is found by the status it announces; the icon that carries the colour is its
    // child.
    auto* avatar = dynamic_cast<Gtk::Bin*>(findByName(*r, l.status));
    ASSERT_NE(avatar, nullptr) << "the avatar tells the status";
    ASSERT_NE(avatar->get_child(), nullptr);
    const Gdk::RGBA shown = avatar->get_child()->get_style_context()->get_color();
    // Packs a GTK colour, whose channels run from 0 to 1, into 0xAARRGGBB with full opacity so it
    // can be compared with the app's colours. Adding 0.5 rounds instead of cutting off: 0.5 × 255
    // + 0.5 gives 128.
    const auto argb = [](const Gdk::RGBA& c) {
      return 0xFF000000u | (static_cast<unsigned>(c.get_red() * 255 + 0.5) << 16) |
             (static_cast<unsigned>(c.get_green() * 255 + 0.5) << 8) |
             static_cast<unsigned>(c.get_blue() * 255 + 0.5);
    };
    if (const auto color = registrationColor(l.registration)) {
      EXPECT_EQ(argb(shown), *color);
    } else {
      // A status without a colour of its own is checked the other way round: its icon must not
      // have the colour of a status that does have one.
      for (RegistrationStatus other : kRegistrationStatuses) {
        if (const auto c = registrationColor(other)) {
          EXPECT_NE(argb(shown), *c);
        }
      }
    }
  }

  const std::vector<std::string> chips{"Todas (6)",       "Sonando (1)",   "En llamada (1)",
                                       "Registradas (3)", "Con error (1)", "Sin registrar (1)"};
  const struct {
    const char* chip;
    std::vector<std::string> rows;
  } cases[] = {
      {"Sonando (1)", {"Recepción"}},
      {"En llamada (1)", {"Depósito"}},
      {"Registradas (3)", {"Recepción", "Depósito", "Guardia"}},
      {"Con error (1)", {"Cocina"}},
      {"Sin registrar (1)", {"Portería"}},
      {"Todas (6)", {"Recepción", "Depósito", "Guardia", "Cocina", "Portería", "Soporte"}},
  };
  // Each chip is clicked straight after the one before, with no return to "Todas" between them, so
  // a click has to replace the previous filter and not add to it. "Todas (6)" comes last and shows
  // that the whole board comes back.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chip);
    click(named(screen, c.chip));
    step(window);
    EXPECT_THAT(shownRows(screen), UnorderedElementsAreArray(c.rows));
    auto* chip = dynamic_cast<Gtk::ToggleButton*>(findByName(screen, c.chip));
    ASSERT_NE(chip, nullptr);
    EXPECT_TRUE(chip->get_active());
    // The names include the counts, so finding all six after every click proves that the counts
    // are taken over all the lines and not over the filtered rows.
    for (const std::string& label : chips) {
      EXPECT_NE(findByName(screen, label), nullptr) << label << ": the counts stay";
    }
  }
}

TEST_F(LinesScreenInShell, TheCentralChipShowsFromTwoCentralsAndFiltersTheRows) {
  seedThree();
  UiWindow window(1920, 1080);
  LinesScreen& screen = open(window);
  unfold(screen, window);
  // One central: no chip, and no empty cell for it among the chips.
  EXPECT_EQ(findByName(screen, "Central: todas"), nullptr);
  // GTK wraps each child of a flow box in a cell, so the flow box is two parents above a chip. If
  // the chips are ever nested differently, the cast or the assertion below fails.
  auto* chips =
      dynamic_cast<Gtk::FlowBox*>(findByName(screen, "Todas (3)")->get_parent()->get_parent());
  ASSERT_NE(chips, nullptr);
  // The central chip's cell is the first one. It is held on to, so that the same cell can be
  // checked again once a second central exists.
  Gtk::FlowBoxChild* first = chips->get_child_at_index(0);
  ASSERT_NE(first, nullptr);
  EXPECT_FALSE(first->get_visible()) << "the central chip's cell is hidden with it";

  Central south;
  south.id = "pbx-s";
  south.name = "Sede Sur";
  south.domain = "pbx-sur";
  // The central is saved before the line that points at it is imported. The new line joins the
  // three already stored, which makes four rows.
  awaitTask(container.notifier(centralsProvider).save(south));
  seed({lineModel("d", {.label = "Cocina"}, {.centralId = "pbx-s"})});
  step(window);
  Gtk::Widget* chip = findByName(screen, "Central: todas");
  ASSERT_NE(chip, nullptr) << "two centrals show the chip";
  EXPECT_TRUE(first->get_visible());
  EXPECT_THAT(shownRows(screen),
              UnorderedElementsAreArray({"Recepción", "Depósito", "Guardia", "Cocina"}));

  // The menu counts each central's lines; choosing one leaves its lines.
  // The chip opens its menu as the operator taps it; the entry is then on screen.
  auto openMenu = [&](const std::string& chipName) -> Gtk::Popover* {
    auto* button = dynamic_cast<Gtk::MenuButton*>(findByName(screen, chipName));
    if (!button) return nullptr;
    click(*button);
    step(window);
    return button->get_popover();
  };
  // Takes a missing menu as well as a missing entry: either is recorded as a failure, and a spare
  // button is returned so the test can go on.
  auto entry = [&](Gtk::Popover* menu, const std::string& name) -> Gtk::Widget& {
    Gtk::Widget* found = menu ? findByName(*menu, name) : nullptr;
    if (!found) ADD_FAILURE() << "the central menu shows no " << name;
    static Gtk::Button none;
    return found ? *found : none;
  };
  Gtk::Popover* menu = openMenu("Central: todas");
  // Nothing is clicked here; looking the entry up is the check, as entry() reports a failure by
  // itself when "Sede Norte (3)" is absent.
  entry(menu, "Sede Norte (3)");
  click(entry(menu, "Sede Sur (1)"));
  step(window);
  EXPECT_THAT(shownRows(screen), ElementsAre("Cocina"));
  EXPECT_NE(findByName(screen, "Central: Sede Sur"), nullptr);
  writePng(window.window(), "lines-central-chip-1920x1080");
  window.resize(1280, 720);
  step(window);
  // At this smaller size the chips may be folded away again, and they have to be open for the
  // picture and for the second visit to the menu.
  unfold(screen, window);
  writePng(window.window(), "lines-central-chip-1280x720");
  menu = openMenu("Central: Sede Sur");
  click(entry(menu, "Todas las centrales"));
  step(window);
  EXPECT_EQ(shownRows(screen).size(), 4u);
}

TEST_F(LinesScreenInShell, TypedSearchFindsNameExtensionCentralAndTagInAnyCase) {
  seedThree();
  UiWindow window(1920, 1080);
  LinesScreen& screen = open(window);
  unfold(screen, window);
  // The mixed-case words with accents show that Ó and ó are matched as one letter, while the last
  // case shows that o and ó are not: ignoring case does not mean ignoring accents.
  const struct {
    const char* typed;
    std::vector<std::string> rows;
  } cases[] = {
      {"RECEPCIÓN", {"Recepción"}},
      {"depÓsito", {"Depósito"}},
      {"U-C", {"Guardia"}},                                  // the user name
      {"SEDE NORTE", {"Recepción", "Depósito", "Guardia"}},  // the central
      {"sOpOrTe", {"Guardia"}},                              // a tag
      {"recepcion", {}},                                     // accents count
  };
  // Found once and used for every case, so the search field has to stay the same widget while the
  // rows change below it.
  Gtk::Widget& search = named(screen, LinesScreenModel::kSearchHint);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    // The clear button is pressed whenever it is shown, so that a case starts from an empty field
    // and does not search for its own text joined to that of the case before.
    if (Gtk::Widget* clear = findByName(screen, "Borrar búsqueda")) {
      click(*clear);
      step(window);
    }
    typeText(search, c.typed);
    step(window);
    // The query is stored just as it was typed; the case is ignored only when the lines are
    // compared with it.
    EXPECT_EQ(container.read(lineQueryProvider), c.typed);
    EXPECT_THAT(shownRows(screen), UnorderedElementsAreArray(c.rows));
    if (c.rows.empty()) {
      EXPECT_NE(findLabel(screen, LinesScreenModel::kNoMatch), nullptr);
    }
  }
}

TEST_F(LinesScreenInShell, TheTagScreenTagsTheSelectedLinesOrLeavesThemAsTheyWere) {
  seedThree();  // Recepción has "Ventas", Guardia "Soporte"
  // As in the bulk test, the select action has to be put on the rows first.
  awaitTask(container.notifier(visibleLineActionsProvider).setVisible(LineAction::select, true));
  UiWindow window(1280, 720);
  LinesScreen& screen = open(window);
  unfold(screen, window);
  click(named(*row(screen, "Recepción"), "Seleccionar"));
  step(window);
  // The first click has started selection mode, so this row now offers its named checkbox in place
  // of the plain button.
  click(named(*row(screen, "Depósito"), "Seleccionar Depósito"));
  step(window);
  ASSERT_NE(findLabel(screen, "2 seleccionadas"), nullptr);

  // Closed without a tag: nothing changes, the selection stays.
  click(named(screen, "Agregar etiqueta"));
  step(window);
  TagLinesScreen* tagScreen = findFirst<TagLinesScreen>(window.window(), true);
  ASSERT_NE(tagScreen, nullptr) << "the selection's tag button opens the tag screen";
  EXPECT_EQ(tagScreen->stackTitle(), "Agregar etiqueta");
  EXPECT_EQ(tagScreen->stackSubtitle(), "2 líneas");
  // Leaves the screen the way the back button would, without a tag. The selection has to outlive
  // it, as the second opening below works on the same two lines.
  VelkiraNav::pop(*tagScreen);
  step(window);
  EXPECT_EQ(findFirst<TagLinesScreen>(window.window(), true), nullptr);
  EXPECT_NE(findLabel(screen, "2 seleccionadas"), nullptr);
  EXPECT_THAT(tagsOf("b"), testing::IsEmpty());

  click(named(screen, "Agregar etiqueta"));
  step(window);
  tagScreen = findFirst<TagLinesScreen>(window.window(), true);
  ASSERT_NE(tagScreen, nullptr);
  auto* field = findFirst<Gtk::Entry>(*tagScreen);
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(window.window().get_focus(), field) << "the field takes the focus at once";
  Gtk::Widget& add = named(*tagScreen, "Agregar");
  EXPECT_FALSE(add.get_sensitive());
  // Blanks alone: the button stays off and Enter does nothing.
  typeText(*field, "   ");
  step(window);
  EXPECT_FALSE(add.get_sensitive());
  pressKey(*field, GDK_KEY_Return);
  step(window);
  EXPECT_EQ(findFirst<TagLinesScreen>(window.window(), true), tagScreen) << "still open";
  // A chip of an existing tag fills the field.
  click(named(*tagScreen, "Etiqueta Soporte"));
  step(window);
  EXPECT_EQ(field->get_text(), "Soporte");
  EXPECT_TRUE(add.get_sensitive());
  // The chip has left "Soporte" in the field; it is emptied so that the typed tag does not get
  // joined to it.
  field->set_text("");
  // The outer blanks are there to be trimmed, while the one between the words belongs to the tag:
  // what gets stored is "Cocina Nueva".
  typeText(*field, "  Cocina Nueva ");
  step(window);
  click(add);
  step(window);
  EXPECT_EQ(findFirst<TagLinesScreen>(window.window(), true), nullptr) << "the screen closes";
  EXPECT_NE(findLabel(window.window(), "Etiquetadas: 2"), nullptr);
  // The new tag goes after those the line already had. Line c was not selected, so its tags must
  // come through unchanged.
  EXPECT_THAT(tagsOf("a"), ElementsAre("Ventas", "Cocina Nueva"));
  EXPECT_THAT(tagsOf("b"), ElementsAre("Cocina Nueva"));
  EXPECT_THAT(tagsOf("c"), ElementsAre("Soporte"));
  EXPECT_EQ(findLabel(screen, "2 seleccionadas"), nullptr) << "the selection is gone";
  EXPECT_NE(findByName(screen, "Etiqueta Cocina Nueva"), nullptr) << "a chip for the new tag";
}

TEST_F(LinesScreenInShell, TheActionsChosenInSettingsShapeEveryRow) {
  seedThree();
  engine->setRegistration("a", RegistrationState::registered());
  UiWindow window(1280, 720);
  LinesScreen& screen = open(window);
  // The settings section, on its line actions screen (opened from its tile
  // unless the section kept it).
  const auto openActions = [&]() -> LineActionsScreen* {
    shell->goTo(AppSection::settings);
    step(window);
    if (auto* shown = findFirst<LineActionsScreen>(window.window(), true)) return shown;
    Gtk::Widget& tile = named(*shell, "Acciones de las líneas");
    scrollTo(tile, window);
    click(tile);
    step(window);
    return findFirst<LineActionsScreen>(window.window(), true);
  };
  LineActionsScreen* actions = openActions();
  ASSERT_NE(actions, nullptr) << "the settings tile opens the line actions screen";
  EXPECT_NE(findLabel(*actions, LineActionsScreenModel::kIntro), nullptr);

  // One switch per action in the actions' order, on for the default four.
  std::vector<std::string> names, shownOn;
  std::vector<Gtk::Switch*> switches = findAll<Gtk::Switch>(*actions);
  for (Gtk::Switch* s : switches) {
    names.push_back(accessibleName(*s));
    if (s->get_active()) shownOn.push_back(accessibleName(*s));
  }
  EXPECT_THAT(
      names, ElementsAre("Llamar desde esta línea", "No molestar", "Contestador", "Perfil de audio",
                         "Autoatender", "Autocortar", "Atención silenciosa", "Usar por defecto",
                         "Editar", "Seleccionar"));
  EXPECT_THAT(shownOn, ElementsAre("Llamar desde esta línea", "No molestar", "Contestador",
                                   "Perfil de audio"));

  // Every one off: the rows keep only their menu and the activity switch.
  for (Gtk::Switch* s : switches) {
    // A click flips a switch, so one that is already off is skipped; clicking it would put its
    // action on the rows.
    if (!s->get_active()) continue;
    scrollTo(*s, window);
    click(*s);
    step(window);
  }
  EXPECT_THAT(container.read(visibleLineActionsProvider), testing::IsEmpty());
  EXPECT_EQ(findLabel(*actions, "En la fila: Sí"), nullptr);
  shell->goTo(AppSection::lines);
  step(window);
  LineRow* reception = row(screen, "Recepción");
  ASSERT_NE(reception, nullptr);
  // Goes through the whole list of actions, so an action added to it later is checked here without
  // a change to this test.
  for (LineAction a : kLineActions) {
    EXPECT_EQ(findByName(*reception, labelOf(a)), nullptr) << labelOf(a) << " is not inline";
  }
  EXPECT_NE(findByName(*reception, "Más acciones"), nullptr);
  EXPECT_NE(findByName(*reception, "Activa: desactivar"), nullptr);

  // The call action back on: inline, even in a narrow window.
  actions = openActions();
  ASSERT_NE(actions, nullptr);
  // The first switch is the call action, as the order checked above has established.
  Gtk::Switch* call = findAll<Gtk::Switch>(*actions).front();
  scrollTo(*call, window);
  click(*call);
  step(window);
  EXPECT_NE(findLabel(*actions, "En la fila: Sí"), nullptr);
  shell->goTo(AppSection::lines);
  // The window is narrowed only once the lines section is back in front, so it is the lines screen
  // that has to adapt to the width.
  window.resize(639, 720);
  step(window);
  LinesScreen* narrow = findFirst<LinesScreen>(window.window(), true);
  ASSERT_NE(narrow, nullptr);
  reception = row(*narrow, "Recepción");
  ASSERT_NE(reception, nullptr);
  EXPECT_NE(findByName(*reception, "Llamar desde esta línea"), nullptr);
  EXPECT_EQ(findByName(*reception, "No molestar"), nullptr);
}

TEST_F(LinesScreenInShell, TheRowTheNewLineAndTheCentralsButtonsOpenTheirScreens) {
  seedThree();
  UiWindow window(1920, 1080);
  LinesScreen& screen = open(window);
  auto stack = shell->panelOf(AppSection::lines)->paneStack();
  ASSERT_NE(stack, nullptr);
  // Gives an empty string when the stack is empty or its top page has no title, so a missing page
  // shows up as a wrong title in the check and not as a crash.
  const auto topTitle = [&] {
    return stack->top() && stack->top()->title ? *stack->top()->title : std::string();
  };
  const struct {
    const char* what;
    // A function rather than a widget, so that the row or button is looked up at the moment it is
    // clicked, after the screen opened by the previous case has been closed.
    std::function<Gtk::Widget&()> target;
    const char* opens;
  } cases[] = {
      {"a tap on the row", [&]() -> Gtk::Widget& { return *row(screen, "Depósito"); },
       "Editar cuenta"},
      {"Línea", [&]() -> Gtk::Widget& { return named(screen, "Línea"); }, "Nueva cuenta"},
      {"Centrales", [&]() -> Gtk::Widget& { return named(screen, "Centrales"); }, "Centrales"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case must start from the lines screen itself; if the last one did not get back to it,
    // the loop stops here instead of clicking on the wrong page.
    ASSERT_EQ(topTitle(), "Líneas");
    click(c.target());
    step(window);
    EXPECT_EQ(stack->depth(), 2u);
    EXPECT_EQ(topTitle(), c.opens);
    stack->popToRoot();
    step(window);
  }
}

TEST_F(LinesScreenInShell, TheAnsweringMachineRecordsAGreetingForItsLineAndListsThem) {
  seedThree();
  UiWindow window(1920, 1080);
  LinesScreen& screen = open(window);
  auto stack = shell->panelOf(AppSection::lines)->paneStack();
  ASSERT_NE(stack, nullptr);
  const auto topTitle = [&] {
    return stack->top() && stack->top()->title ? *stack->top()->title : std::string();
  };
  // With no greeting yet, the line's answering machine opens its screen.
  click(named(*row(screen, "Recepción"), "Contestador"));
  step(window);
  ASSERT_EQ(topTitle(), "Contestador automático");
  // Records one greeting from the answering machine screen and saves it under the given name. It
  // must be called with that screen on top and leaves it on top again. A failed assertion inside
  // ends only this helper.
  const auto record = [&](const std::string& name) {
    click(named(window.window(), "Grabar nueva"));
    step(window);
    ASSERT_EQ(topTitle(), "Nueva grabación");
    // The buttons are looked up inside the editor because the screens below it stay in the window.
    // The reference ends with the editor: after "Guardar" closes it, the checks go through the
    // window and the stack.
    Gtk::Widget& editor = *stack->top()->screen;
    click(named(editor, "Grabar"));
    step(window);
    // Sets the length the fake engine has for the recording, 3000 ms, before the recording is
    // stopped, since no real microphone is running.
    engine->micRecordingLength = std::chrono::milliseconds(3000);
    click(named(editor, "Detener"));
    step(window);
    Gtk::Entry* entry = findFirst<Gtk::Entry>(editor, true);
    ASSERT_NE(entry, nullptr);
    typeText(*entry, name);
    step(window);
    click(named(editor, "Guardar"));
    step(window);
    step(window);
    EXPECT_EQ(topTitle(), "Contestador automático") << "the editor closed";
    EXPECT_NE(findLabel(window.window(), "Guardada: " + name), nullptr)
        << "the toast outlives the editor";
  };
  record("Fuera de horario");
  const GreetingLibrary& library = container.read(greetingsProvider);
  ASSERT_TRUE(library.general());
  EXPECT_EQ(library.general()->name, "Fuera de horario");
  EXPECT_EQ(container.notifier(autoAnswerProvider).of("a").greetingId, std::nullopt)
      << "the first greeting is the general one, which the line follows";
  record("Feriado");
  std::optional<std::string> feriado;
  // The library is read again, as the second greeting was saved after the first read. Its id is
  // found by name because the app assigns it.
  for (const Greeting& g : container.read(greetingsProvider).greetings) {
    if (g.name == "Feriado") feriado = g.id;
  }
  ASSERT_TRUE(feriado);
  EXPECT_EQ(container.notifier(autoAnswerProvider).of("a").greetingId, feriado)
      << "a later greeting recorded here is the line's own";
  writePng(window.window(), "line_auto_answer_after_save_1920x1080");

  click(named(window.window(), "Administrar grabaciones"));
  step(window);
  EXPECT_EQ(topTitle(), "Grabaciones del contestador");
  // Three levels: the lines screen, the answering machine and the list of recordings on top of it.
  EXPECT_EQ(stack->depth(), 3u);
}

TEST_F(LinesScreenInShell, TheAudioProfileActionOpensTheLinesDialogAndStoresThePick) {
  auto& audio = container.notifier(audioSettingsProvider);
  awaitTask(audio.saveProfile({"ap-1", "Vincha", DeviceChoice{"pa:mic", "Micrófono (USB)"},
                               DeviceChoice{"pa:hs", "Auriculares (USB)"}, std::nullopt}));
  awaitTask(audio.saveProfile({"ap-2", "Parlantes", {}, {}, {}}));
  // "Parlantes" becomes the profile for everybody. No line has a value of its own yet, so line a
  // inherits it, and that is what the tooltip and the dialog's first entry have to say.
  awaitTask(audio.assign(CascadeLevel::global, std::nullopt, "ap-2"));
  seedThree();
  UiWindow window(1280, 720);
  LinesScreen& screen = open(window);
  // Looked up anew at each use, so the tooltip is read from the row as it stands after the last
  // pick. Without the row, the search falls back to the whole screen and named() reports what is
  // missing.
  const auto action = [&]() -> Gtk::Widget& {
    LineRow* reception = row(screen, "Recepción");
    EXPECT_NE(reception, nullptr);
    Gtk::Widget& in =
        reception ? static_cast<Gtk::Widget&>(*reception) : static_cast<Gtk::Widget&>(screen);
    return named(in, "Perfil de audio");
  };
  // The line's own value, not the one in force: it stays empty while the line inherits, which is
  // how a pick of "Parlantes" and an inherited "Parlantes" are told apart.
  const auto lineValue = [&] {
    return container.read(audioSettingsProvider).assignment.own(CascadeLevel::line, "a");
  };
  EXPECT_EQ(action().get_tooltip_text(), "Perfil de audio: Parlantes (heredado)");

  // The dialog: the line's title, the inherit entry selected, every profile.
  click(action());
  step(window);
  auto* inherit =
      dynamic_cast<Gtk::RadioButton*>(findByName(window.window(), "Heredar: Parlantes"));
  ASSERT_NE(inherit, nullptr) << "the row's action opens the dialog";
  EXPECT_TRUE(inherit->get_active());
  EXPECT_NE(findLabel(window.window(), "del general"), nullptr);
  EXPECT_NE(findLabel(window.window(), "Perfil de audio"), nullptr) << "its title";
  // The search for the title is limited to the dialog's body, since "Recepción" is also shown by
  // the row behind it.
  Gtk::Widget* dialogBody = inherit->get_parent();
  ASSERT_NE(dialogBody, nullptr);
  EXPECT_NE(findLabel(*dialogBody, "Recepción"), nullptr) << "the line's title as description";
  std::vector<std::string> entries;
  for (Gtk::RadioButton* r : findAll<Gtk::RadioButton>(*dialogBody)) {
    entries.push_back(accessibleName(*r));
  }
  EXPECT_THAT(entries, ElementsAre("Heredar: Parlantes", "Automático", "Vincha", "Parlantes"));
  EXPECT_NE(findLabel(*dialogBody, "Todo del sistema"), nullptr);
  // Comes from the devices saved for "Vincha": the "(USB)" part of each name is left out, and the
  // ringing device, saved as nothing, reads as the system's.
  EXPECT_NE(
      findLabel(*dialogBody, "Micrófono: Micrófono · Salida: Auriculares · Timbre: del sistema"),
      nullptr);
  EXPECT_NE(findByName(window.window(), "Cancelar"), nullptr);
  writePng(window.window(), "line-audio-profile-1280x720");
  window.resize(1920, 1080);
  step(window);
  writePng(window.window(), "line-audio-profile-1920x1080");

  // A pick closes the dialog at once and is the line's own.
  click(named(window.window(), "Vincha"));
  step(window);
  EXPECT_EQ(findByName(window.window(), "Heredar: Parlantes"), nullptr) << "the dialog closed";
  EXPECT_EQ(lineValue(), "ap-1");
  // The pick belongs to line a alone; line b goes on inheriting.
  EXPECT_EQ(container.read(audioSettingsProvider).assignment.own(CascadeLevel::line, "b"),
            std::nullopt);
  EXPECT_EQ(action().get_tooltip_text(), "Perfil de audio: Vincha");

  // "Cancelar" changes nothing; "Automático" is stored for the line as such;
  // the inherit entry clears the line's value.
  const struct {
    const char* press;
    std::optional<std::string> stored;
    const char* tooltip;
  } cases[] = {
      {"Cancelar", "ap-1", "Perfil de audio: Vincha"},
      {"Automático", "auto", "Perfil de audio: Automático"},
      {"Heredar: Parlantes", std::nullopt, "Perfil de audio: Parlantes (heredado)"},
  };
  // Each case starts from what the last one stored: "Cancelar" keeps ap-1, "Automático" replaces
  // it with "auto", and the inherit entry removes the value. "auto" and no value are different
  // things: the first overrides the general profile, the second follows it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.press);
    click(action());
    step(window);
    ASSERT_NE(findByName(window.window(), "Heredar: Parlantes"), nullptr);
    click(named(window.window(), c.press));
    step(window);
    EXPECT_EQ(findByName(window.window(), "Heredar: Parlantes"), nullptr);
    EXPECT_EQ(lineValue(), c.stored);
    EXPECT_EQ(action().get_tooltip_text(), c.tooltip);
  }
}

TEST_F(LinesScreenInShell, TheAudioProfileDialogMovesWithTheArrowsAndPicksWithEnterOrSpace) {
  auto& audio = container.notifier(audioSettingsProvider);
  awaitTask(audio.saveProfile({"ap-1", "Vincha", {}, {}, {}}));
  awaitTask(audio.saveProfile({"ap-2", "Parlantes", {}, {}, {}}));
  awaitTask(audio.assign(CascadeLevel::global, std::nullopt, "ap-2"));
  seedThree();
  UiWindow window(1280, 720);
  LinesScreen& screen = open(window);
  const auto lineValue = [&] {
    return container.read(audioSettingsProvider).assignment.own(CascadeLevel::line, "a");
  };
  const auto entry = [&](const char* name) {
    return dynamic_cast<Gtk::RadioButton*>(findByName(window.window(), name));
  };
  // The entries: "Heredar: Parlantes", "Automático", "Vincha", "Parlantes".
  const struct {
    const char* name;
    // The cases run one after the other, each from the entry the last one picked. Counting from 0:
    // Down, Down, Up goes 0, 1, 2, 1 to "Automático"; Right twice goes from 1 to 3, "Parlantes";
    // Down from 3 wraps round to 0, the inherit entry.
    std::vector<guint> moves;  // from the selected entry
    const char* focused;
    guint pick;
    std::optional<std::string> stored;
  } cases[] = {
      {"Down twice and Up, then Space",
       {GDK_KEY_Down, GDK_KEY_Down, GDK_KEY_Up},
       "Automático",
       GDK_KEY_space,
       "auto"},
      {"Right, then Enter", {GDK_KEY_Right, GDK_KEY_Right}, "Parlantes", GDK_KEY_Return, "ap-2"},
      {"Down round the list, then Enter",
       {GDK_KEY_Down},
       "Heredar: Parlantes",
       GDK_KEY_Return,
       std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LineRow* reception = row(screen, "Recepción");
    ASSERT_NE(reception, nullptr);
    click(named(*reception, "Perfil de audio"));
    step(window);
    // The selected entry is read from the dialog and not assumed, as it depends on what the case
    // before has stored.
    Gtk::RadioButton* selected = nullptr;
    for (const char* n : {"Heredar: Parlantes", "Automático", "Vincha", "Parlantes"}) {
      if (entry(n) && entry(n)->get_active()) selected = entry(n);
    }
    ASSERT_NE(selected, nullptr) << "the dialog is open";
    const std::optional<std::string> before = lineValue();
    selected->grab_focus();
    for (guint key : c.moves) {
      pressKey(*selected, key);
      // In an ordinary group of radio buttons GTK selects with the arrows. Here a selection closes
      // the dialog and stores the value, so an arrow may only move the focus; this is checked
      // after every key, not just at the end.
      step(window);
      ASSERT_NE(entry("Vincha"), nullptr) << "an arrow closed the dialog";
      EXPECT_EQ(lineValue(), before) << "an arrow picked";
      EXPECT_TRUE(selected->get_active()) << "an arrow moved the selection";
    }
    ASSERT_NE(entry(c.focused), nullptr);
    // The window's focus widget: has_focus() also needs the window active,
    // which another test's window on the same display may take.
    EXPECT_TRUE(entry(c.focused)->is_focus());
    pressKey(*selected, c.pick);
    step(window);
    EXPECT_EQ(entry("Vincha"), nullptr) << "the dialog closed";
    EXPECT_EQ(lineValue(), c.stored);
  }
}

TEST_F(LinesScreenInShell, ARingingRowAnswersInTheCallCardsGreenWithTheCallIcon) {
  seedThree();
  engine->setRegistration("a", RegistrationState::registered());
  UiWindow window(1280, 720);
  LinesScreen& screen = open(window);
  engine->incomingCall("a", "sip:300@pbx");
  step(window);
  step(window);
  LineRow* reception = row(screen, "Recepción");
  ASSERT_NE(reception, nullptr);
  auto* answer = dynamic_cast<Gtk::Button*>(findByName(*reception, "Atender"));
  ASSERT_NE(answer, nullptr);
  auto* icon = findFirst<VelkiraIconView>(*answer);
  ASSERT_NE(icon, nullptr) << "the button carries an icon";
  // The icon is compared by its code point, so another glyph that merely looks alike would not
  // pass.
  EXPECT_EQ(icon->icon().codePoint, line_icons::kCall);
  EXPECT_NE(findLabel(*answer, "Atender"), nullptr);

  // The call card's answer button beside it, in the calls panel.
  Gtk::Button* cardAnswer = nullptr;
  // The row's button and the card's button have the same accessible name; the style class tells
  // the card's apart.
  for (Gtk::Widget* w : findAllByName(window.window(), "Atender")) {
    if (w->get_style_context()->has_class("tavrin-answer"))
      cardAnswer = dynamic_cast<Gtk::Button*>(w);
  }
  ASSERT_NE(cardAnswer, nullptr) << "the ringing call's card shows";
  const auto shot = render(window.window());
  // Samples 4 pixels inside the left edge at half height, where the button's own background shows
  // and neither its icon nor its text is in the way.
  const auto colourOf = [&](Gtk::Widget& button) {
    int x = 0, y = 0;
    button.translate_coordinates(window.window(), 4, button.get_allocated_height() / 2, x, y);
    return pixelAt(shot, x, y).value;
  };
  EXPECT_EQ(colourOf(*answer), CallColors::answerButtonStyle.background);
  EXPECT_EQ(colourOf(*cardAnswer), CallColors::answerIconStyle.background);
  EXPECT_EQ(answer->get_style_context()->get_color().to_string(), Gdk::RGBA("#ffffff").to_string())
      << "white on the green";
}

TEST_F(LinesScreenInShell, ARingingRowsMenuHoldsEveryActionThatIsNotInline) {
  seedThree();
  engine->setRegistration("a", RegistrationState::registered());
  // The call action off the row: it belongs in the menu, ringing or not.
  awaitTask(container.notifier(visibleLineActionsProvider).setVisible(LineAction::call, false));
  UiWindow window(1280, 720);
  LinesScreen& screen = open(window);
  engine->incomingCall("a", "sip:300@pbx");
  step(window);
  LineRow* reception = row(screen, "Recepción");
  ASSERT_NE(reception, nullptr);
  ASSERT_NE(findByName(*reception, "Atender"), nullptr);
  auto* more = dynamic_cast<Gtk::MenuButton*>(findByName(*reception, "Más acciones"));
  ASSERT_NE(more, nullptr);
  Gtk::Menu* menu = more->get_popup();
  ASSERT_NE(menu, nullptr);
  // Three of the ten actions are inline here: do not disturb, the answering machine and the audio
  // profile. The menu must hold the other seven, in the actions' order, and the call action leads
  // them although "Atender" is on the row.
  std::vector<std::string> items;
  for (Gtk::Widget* item : menu->get_children()) items.push_back(accessibleName(*item));
  EXPECT_THAT(items,
              ElementsAre("Llamar desde esta línea", "Autoatender", "Autocortar",
                          "Atención silenciosa", "Usar por defecto", "Editar", "Seleccionar"));
  // Chosen from the menu, it sets the dialer to the line.
  auto* call = dynamic_cast<Gtk::MenuItem*>(menu->get_children().front());
  ASSERT_NE(call, nullptr);
  EXPECT_TRUE(call->get_sensitive());
  // Activating the item does what choosing it does, with no need to open the menu on the display.
  call->activate();
  step(window);
  EXPECT_EQ(container.read(dialLineIdProvider), "a");
}

// What a line's row and the section's buttons open, at the operator's three
// window sizes: each opened as the operator opens it (a row action from the
// row, or from its "Más acciones" menu where the row is too narrow to show
// it), showing a control only it has, drawn and checked (writePng), then
// closed.
TEST_F(LinesScreenInShell, EveryScreenAndDialogALineOpensAtTheOperatorsSizes) {
  awaitTask(container.notifier(audioSettingsProvider)
                .saveProfile({"ap-1", "Vincha", DeviceChoice{"pa:mic", "Micrófono (USB)"},
                              DeviceChoice{"pa:hs", "Auriculares (USB)"}, std::nullopt}));
  seedThree();
  for (const auto& [w, h] : {std::pair{1280, 720}, std::pair{1920, 1080}, std::pair{800, 600}}) {
    const std::string size = std::to_string(w) + "x" + std::to_string(h);
    UiWindow window(w, h);
    LinesScreen& screen = open(window);
    auto stack = shell->panelOf(AppSection::lines)->paneStack();
    ASSERT_NE(stack, nullptr);
    // Scrolls first, because in the smaller windows a row or button may lie outside the part that
    // is shown.
    const auto press = [&](Gtk::Widget& target) {
      scrollIntoView(target);
      click(target);
      step(window);
    };
    // The row's action, or its entry in the row's menu.
    const auto rowAction = [&](const char* line, const char* action) {
      return [&, line, action] {
        LineRow* r = row(screen, line);
        ASSERT_NE(r, nullptr) << line;
        // The inline button is preferred, and the menu is tried only when the row has none, so the
        // same table works at every window size. An action found in neither place fails the test.
        if (Gtk::Widget* button = findByName(*r, action)) {
          press(*button);
          return;
        }
        auto* more = dynamic_cast<Gtk::MenuButton*>(findByName(*r, "Más acciones"));
        ASSERT_NE(more, nullptr);
        for (Gtk::Widget* item : more->get_popup()->get_children()) {
          if (accessibleName(*item) == action) {
            static_cast<Gtk::MenuItem*>(item)->activate();
            step(window);
            return;
          }
        }
        FAIL() << line << " offers no " << action;
      };
    };
    const struct {
      const char* picture;
      std::function<void()> open;
      const char* control;  // shown by this screen alone
    } screens[] = {
        {"line-edit", [&] { press(*row(screen, "Depósito")); }, "Borrar cuenta"},
        {"line-new", [&] { press(named(screen, "Línea")); }, "Guardar sin registrar"},
        {"line-centrals", [&] { press(named(screen, "Centrales")); }, "Agregar central"},
        {"line-answering-machine", rowAction("Recepción", "Contestador"), "Grabar nueva"},
        {"line-answering-machine-new-greeting",
         [&] {
           // The answering machine has to be open before its "Grabar nueva" can be pressed, so the
           // function made by rowAction is called on the spot.
           rowAction("Recepción", "Contestador")();
           press(named(window.window(), "Grabar nueva"));
         },
         "Grabar"},
        {"line-audio-profile", rowAction("Recepción", "Perfil de audio"), "Automático"},
    };
    for (const auto& s : screens) {
      SCOPED_TRACE(std::string(s.picture) + " at " + size);
      s.open();
      EXPECT_NE(findByName(window.window(), s.control), nullptr) << s.control;
      writePng(window.window(), std::string(s.picture) + "-" + size);
      // Dialogs lie in modal layers over the window and pages on the section's stack, so each is
      // closed in its own way and a screen may be either. The assertion also keeps the loop from
      // running forever if a layer refuses to close.
      while (auto* layer = findFirst<VelkiraModalLayer>(window.window(), true)) {
        ASSERT_TRUE(VelkiraModal::dismissFrom(layer->surface()));
        step(window);
      }
      stack->popToRoot();
      step(window);
      // The next screen is opened from the lines screen, so every one must leave the stack at its
      // root.
      EXPECT_EQ(stack->depth(), 1u);
    }
    // The shell goes while this size's window still exists; the next round builds a new one over
    // the same container.
    shell.reset();
    step(window);
  }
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
  for (int w : {1280, 1920, 800}) {
    const int h = w == 1280 ? 720 : w == 1920 ? 1080 : 600;
    UiWindow window(w, h);
    LinesScreen& screen = open(window);
    const RegistrationState states[] = {
        RegistrationState::registered(), RegistrationState::registered(),
        RegistrationState::registering(), RegistrationState::failed("408 Request Timeout"),
        RegistrationState::unregistered()};
    // The five states repeat over the twelve lines: l0, l5 and l10 take the first, l3 and l8 are
    // the failed ones, and l4 and l9 are unregistered.
    for (int i = 0; i < 12; ++i) engine->setRegistration("l" + std::to_string(i), states[i % 5]);
    // The calls are made only at the first size. The engine and the container are shared by all
    // three, so making them again would add more calls for every picture.
    if (w == 1280) {
      engine->incomingCall("l0", "sip:300@pbx");
      const SipCall talk = engine->incomingCall("l1", "sip:301@pbx");
      engine->connect(talk.id);
    }
    step(window);
    {
      // Below a wide window the calls (still there from the first size)
      // slide over the section, as their placement says: the narrow window
      // has no room for a column, and what the sheet covers is out of reach
      // until the operator minimises it.
      std::optional<LayoutAllowance> overlay;
      // The allowance lasts until the end of this block and is made only where the overlay can
      // occur, so in a wide window an overlap is still reported, and so it is in the pictures
      // taken after the block.
      if (w < kWideWindow) {
        overlay.emplace(LayoutFaultKind::overlap, "GtkRevealer",
                        "the calls overlay covers the section by design below a wide window");
      }
      writePng(window.window(), "lines-" + std::to_string(w) + "x" + std::to_string(h));
      screen.model().toggleDetails();
      step(window);
      writePng(window.window(), "lines-details-" + std::to_string(w) + "x" + std::to_string(h));
      // Puts the details back as they were, since the setting would otherwise carry over into the
      // pictures that follow.
      screen.model().toggleDetails();
      step(window);
    }
    // The calls panel is closed before anything below is clicked: in the narrower windows it lies
    // over the rows and the selection's buttons.
    container.notifier(callsPanelOpenProvider).set(false);
    step(window);
    // The tag screen over two selected lines, and the line actions screen.
    awaitTask(container.notifier(visibleLineActionsProvider).setVisible(LineAction::select, true));
    step(window);
    click(named(*row(screen, "Administración"), "Seleccionar"));
    step(window);
    click(named(*row(screen, "Cocina"), "Seleccionar Cocina"));
    step(window);
    click(named(screen, "Agregar etiqueta"));
    step(window);
    writePng(window.window(), "tag-lines-" + std::to_string(w) + "x" + std::to_string(h));
    if (auto* tagScreen = findFirst<TagLinesScreen>(window.window(), true)) {
      VelkiraNav::pop(*tagScreen);
    }
    // The selection and the select action are undone before the next size, because the container
    // outlives this window and the next first click needs the plain "Seleccionar" button again.
    screen.model().clearSelection();
    awaitTask(container.notifier(visibleLineActionsProvider).setVisible(LineAction::select, false));
    shell->goTo(AppSection::settings);
    step(window);
    Gtk::Widget& tile = named(*shell, "Acciones de las líneas");
    scrollTo(tile, window);
    click(tile);
    step(window);
    writePng(window.window(), "line-actions-" + std::to_string(w) + "x" + std::to_string(h));
    // As above, the shell is destroyed before the window it is shown in.
    shell.reset();
    step(window);
  }
}

}  // namespace
}  // namespace tavrin
