// The answering-machine screen and the greetings list as content widgets, on
// the fake engine and a real settings store: what they show, what their
// controls save, and pictures at the two window sizes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <memory>
#include <string>

#include "platform/state/container.h"
#include "src/features/autoanswer/data/audio_files_io.h"
#include "src/features/autoanswer/data/auto_answer_repository.h"
#include "src/features/autoanswer/widgets/audio_play_button.h"
#include "src/features/autoanswer/widgets/auto_answer_screen.h"
#include "src/features/autoanswer/widgets/greeting_edit_screen.h"
#include "src/features/autoanswer/widgets/greetings_screen.h"
#include "tests/support/app_container.h"
#include "tests/support/fake_sip_engine.h"
#include "tests/support/run_loop.h"
#include "tests/support/ui/ui_env.h"
#include "tests/support/ui/ui_find.h"
#include "tests/support/ui/ui_input.h"
#include "tests/support/ui/ui_render.h"
#include "tests/support/ui/ui_window.h"
#include "tests/velkira/storage/storage_test_env.h"

namespace tavrin {
namespace {

using namespace testing_support;
using std::chrono::seconds;
using testing::ElementsAre;

// Drives the screen widgets the way an operator would and compares what they display with what the
// providers behind them hold. The fixture wires one container to the fake engine; a test puts its
// greetings or line configurations in that container first, then builds a screen on it and shows
// it in a window. Clicks and edits go in through the widget tree, and a settle has to follow
// before the outcome is read, because saves run as tasks. Widgets and container share the
// fixture's state, so teardown drops the scroller first and disposes the container after it.
class AnsweringMachineScreens : public ::testing::Test {
 protected:
  void SetUp() override {
    // A failed assertion here leaves SetUp early and the test body is skipped, yet TearDown still
    // runs; resetting the empty scroller is harmless then.
    ASSERT_TRUE(ensureUi()) << "no display (run under xvfb-run)";
    useEngine(container, engine);
    scroller = std::make_unique<Gtk::ScrolledWindow>();
  }
  void TearDown() override {
    // The test's own window and screen are locals and are gone by now, so the scroller is the last
    // widget left. It goes before the container is disposed.
    scroller.reset();
    container.dispose();
    settleApp();
  }

  // Saves two greetings into an empty library, so gr-1, the first, becomes the general one and
  // gr-2 stays an ordinary one. No WAV is written at either path: these tests need the entries,
  // not the sound.
  void greetings() {
    auto& library = container.notifier(greetingsProvider);
    awaitTask(library.save(
        Greeting{"gr-1", "Fuera de horario", audioDir() + "/grabaciones/1.wav", seconds(7)}));
    awaitTask(
        library.save(Greeting{"gr-2", "Feriado", audioDir() + "/grabaciones/2.wav", seconds(12)}));
  }
  // Asks the notifier, not the settings table, so it tells what this run holds. What reaches the
  // disk is not checked through it.
  AutoAnswerConfig configOf(const std::string& lineId) {
    return container.notifier(autoAnswerProvider).of(lineId);
  }
  // The id is what ties this account to the configurations saved under "acc-1"; the other fields
  // serve for display.
  static SipAccount line() {
    SipAccount account;
    account.id = "acc-1";
    account.username = "1001";
    account.domain = "pbx.example";
    account.label = "Recepción";
    return account;
  }
  // The content in a scrolled window, as a stack screen would host it.
  void showIn(UiWindow& window, Gtk::Widget& content) {
    scroller->add(content);
    window.show(*scroller);
  }

  // Members are destroyed in reverse order, so the storage environment, declared first, outlives
  // the container that writes to it.
  StorageTestEnv env;
  std::shared_ptr<FakeSipEngine> engine = std::make_shared<FakeSipEngine>();
  platform::state::Container container;
  std::unique_ptr<Gtk::ScrolledWindow> scroller;  // made once the display is open
};

TEST_F(AnsweringMachineScreens, WithoutAnyGreetingTheSwitchIsLocked) {
  // The line is stored as enabled on purpose: the switch must show off because there is nothing to
  // play, not because the setting says so.
  awaitTask(container.notifier(autoAnswerProvider)
                .save("acc-1", AutoAnswerConfig{}.copyWith({.enabled = true})));
  UiWindow window(1280, 720);
  AutoAnswerScreen screen(container, line());
  showIn(window, screen);
  auto* toggle = findFirst<Gtk::Switch>(screen);
  ASSERT_NE(toggle, nullptr);
  EXPECT_FALSE(toggle->get_active());
  EXPECT_FALSE(toggle->get_sensitive());
  EXPECT_NE(findLabel(screen, "Primero grabá o importá una grabación"), nullptr);
  EXPECT_EQ(screen.heading().title, "Contestador automático");
  EXPECT_EQ(screen.heading().subtitle, line().title());
}

TEST_F(AnsweringMachineScreens, EveryChangeIsSavedAtOnce) {
  // Without greetings the switch would be locked and the steps below could not turn it on.
  greetings();
  UiWindow window(1280, 720);
  AutoAnswerScreen screen(container, line());
  showIn(window, screen);
  // Nothing is saved for acc-1 yet, so the 15 s comes from a default AutoAnswerConfig.
  EXPECT_NE(findLabel(screen, "Si no se atiende en 15 s"), nullptr);
  EXPECT_NE(findByName(screen, "Escuchar"), nullptr) << "the line's greeting can be heard";
  // The theme's buttons, as on every other screen, not GTK's stock grey.
  for (const char* name : {"Escuchar", "Grabar nueva", "Administrar grabaciones"}) {
    Gtk::Widget* button = findByName(screen, name);
    ASSERT_NE(button, nullptr) << name;
    EXPECT_TRUE(button->get_style_context()->has_class("velkira-outlined-button")) << name;
  }

  auto* toggle = findFirst<Gtk::Switch>(screen);
  ASSERT_NE(toggle, nullptr);
  toggle->set_active(true);
  settle(screen);
  EXPECT_TRUE(configOf("acc-1").enabled);
  EXPECT_NE(findLabel(screen, "Sí: atiende a los 15 s"), nullptr);

  auto* delay = findFirst<Gtk::Scale>(screen);
  ASSERT_NE(delay, nullptr);
  delay->set_value(0);
  settle(screen);
  EXPECT_EQ(configOf("acc-1").delaySeconds, 0);
  EXPECT_NE(findLabel(screen, "Al instante, sin dejar sonar"), nullptr);

  auto* choice = findFirst<Gtk::ComboBoxText>(screen);
  ASSERT_NE(choice, nullptr);
  // Row 2 gives gr-2, the second greeting saved, while row 0 stands for the general one and is
  // stored as no greeting id at all, not as "gr-1".
  choice->set_active(2);
  settle(screen);
  EXPECT_EQ(configOf("acc-1").greetingId, "gr-2");
  choice->set_active(0);
  settle(screen);
  EXPECT_EQ(configOf("acc-1").greetingId, std::nullopt);

  // The limit is hidden until recording is chosen, hence anyState. The same pointer is checked
  // again after the click, so the screen has to show and hide this widget rather than build a new
  // one.
  auto* limit = findByName(screen, "Duración máxima del mensaje", /*anyState=*/true);
  ASSERT_NE(limit, nullptr);
  EXPECT_FALSE(isShown(*limit));
  click(*findByName(screen, "Grabar el mensaje de quien llama"));
  settle(screen);
  EXPECT_EQ(configOf("acc-1").after, AfterMessage::record);
  EXPECT_TRUE(isShown(*limit));
  EXPECT_NE(findLabel(screen, "Grabar hasta 60 s"), nullptr);
  writePng(window.window(), "autoanswer_screen_1280x720");
  window.resize(1920, 1080);
  writePng(window.window(), "autoanswer_screen_1920x1080");
}

// What GTK does while the operator drags a slider: it asks for the value
// under the pointer, whatever lies between the divisions.
void dragTo(Gtk::Scale& slider, double value) {
  gboolean handled = FALSE;
  g_signal_emit_by_name(slider.gobj(), "change-value", GTK_SCROLL_JUMP, value, &handled);
}

TEST_F(AnsweringMachineScreens, TheSlidersStopOnlyAtTheirDivisions) {
  greetings();
  // Recording is chosen before the screen exists, so the limit slider is already visible and can
  // be found without anyState.
  awaitTask(container.notifier(autoAnswerProvider)
                .save("acc-1", AutoAnswerConfig{}.copyWith({.after = AfterMessage::record})));
  UiWindow window(1280, 720);
  AutoAnswerScreen screen(container, line());
  showIn(window, screen);
  // The cast gives null both when no widget has the name and when it is not a slider; the
  // assertions below catch either case.
  auto* delay = dynamic_cast<Gtk::Scale*>(findByName(screen, "Demora antes de atender"));
  auto* limit = dynamic_cast<Gtk::Scale*>(findByName(screen, "Duración máxima del mensaje"));
  ASSERT_NE(delay, nullptr);
  ASSERT_NE(limit, nullptr);
  // 12 divisions of 5 s for the delay, 19 of 15 s for the recording limit.
  const struct {
    Gtk::Scale* slider;
    double dragged;
    int stored;
    const char* shown;
  } cases[] = {
      {delay, 23, 25, "Si no se atiende en 25 s"},
      {delay, 22.4, 20, "Si no se atiende en 20 s"},
      {delay, 2.4, 0, "Al instante, sin dejar sonar"},
      {delay, 59, 60, "Si no se atiende en 60 s"},
      {limit, 100, 105, "Grabar hasta 105 s"},
      {limit, 16, 15, "Grabar hasta 15 s"},
      {limit, 292, 285, "Grabar hasta 285 s"},
  };
  // The rows share one screen and run in order, so a drag starts from where the previous one left
  // that slider.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    dragTo(*c.slider, c.dragged);
    settle(screen);
    const AutoAnswerConfig stored = configOf("acc-1");
    EXPECT_EQ(c.slider == delay ? stored.delaySeconds : stored.maxRecordSeconds, c.stored);
    // Comparing a double with an int for equality works here because whole seconds are exact in a
    // double.
    EXPECT_EQ(c.slider->get_value(), c.stored) << "the slider stands at the division";
    EXPECT_NE(findLabel(screen, c.shown), nullptr);
  }
}

TEST_F(AnsweringMachineScreens, TheGreetingsListShowsItsCardsAndDeletesAfterAsking) {
  greetings();
  auto& machines = container.notifier(autoAnswerProvider);
  // Two lines choose gr-2, which gives the card its count of 2 and lets the deletion be checked on
  // both. acc-2 needs no account, just a configuration.
  awaitTask(machines.save("acc-1", AutoAnswerConfig{}.copyWith({.greetingId = "gr-2"})));
  awaitTask(machines.save("acc-2", AutoAnswerConfig{}.copyWith({.greetingId = "gr-2"})));
  std::string asked;
  GreetingsScreen::Links links;
  // Stands in for the dialog: it keeps the question for a later check and answers yes at once
  // through a task that is already finished.
  links.confirmDelete = [&](std::string question) {
    asked = question;
    return platform::Task<bool>::ready(true);
  };
  UiWindow window(1280, 720);
  GreetingsScreen screen(container, links);
  showIn(window, screen);
  EXPECT_NE(findLabel(screen, "00:07 · General"), nullptr);
  EXPECT_NE(findLabel(screen, "00:12 · propia de 2 líneas"), nullptr);
  EXPECT_NE(findByName(screen, "Es la general"), nullptr);
  // gr-1 is already the general greeting, so gr-2 is the one card that offers to become it.
  EXPECT_EQ(findAllByName(screen, "Usar como general").size(), 1u);
  EXPECT_EQ(findAllByName(screen, "Escuchar").size(), 2u);
  writePng(window.window(), "greetings_screen_1280x720");
  window.resize(1920, 1080);
  writePng(window.window(), "greetings_screen_1920x1080");

  // Cards follow the order of saving, so the last delete button belongs to gr-2.
  click(*findAllByName(screen, "Borrar").back());
  settleApp();
  settle(screen);
  EXPECT_EQ(asked, "Se borra \"Feriado\". Las 2 líneas que la usaban pasan a la general.");
  EXPECT_EQ(configOf("acc-1").greetingId, std::nullopt);
  EXPECT_EQ(configOf("acc-2").greetingId, std::nullopt);
  ASSERT_EQ(screen.cards().size(), 1u);
  EXPECT_EQ(screen.cards()[0].id, "gr-1");

  // One card is left, so the name is no longer ambiguous. Deleting it, the general greeting, must
  // bring up the empty-list text.
  click(*findByName(screen, "Borrar"));
  settleApp();
  settle(screen);
  EXPECT_NE(findLabel(screen, "Todavía no hay grabaciones."), nullptr);
}

TEST_F(AnsweringMachineScreens, APlayButtonPlaysAndStops) {
  UiWindow window(400, 120);
  bool started = false;
  AudioPlayButton button(container, "/a/1.wav", true, [&] { started = true; });
  window.show(button);
  // Has to come before the click: it holds the next playLocal open until complete() is called,
  // which keeps the button in its playing state long enough to be examined.
  platform::Completer<void> playing = engine->pauseNext("playLocal");
  click(button);
  settle(button);
  EXPECT_TRUE(started);
  EXPECT_TRUE(button.playing());
  EXPECT_NE(findLabel(button, "Detener"), nullptr);
  // The second click arrives while playLocal is still pending, so it must send a stop. The command
  // list below shows that it did not start a second playback.
  click(button);
  settle(button);
  playing.complete();
  settle(button);
  EXPECT_FALSE(button.playing());
  EXPECT_THAT(engine->commandTexts(),
              ElementsAre("playLocal(/a/1.wav, null)", "stopLocalPlayback()"));
}

TEST_F(AnsweringMachineScreens, TheEditorRecordsNamesAndSavesAGreeting) {
  // These locals are declared before the screen because its callbacks write to them by reference.
  std::optional<Greeting> handedBack;
  bool closed = false;
  GreetingEditScreen::Links links;
  links.saved = [&](const Greeting& g) { handedBack = g; };
  links.close = [&] { closed = true; };
  UiWindow window(1280, 720);
  GreetingEditScreen screen(container, std::nullopt, links);
  showIn(window, screen);
  EXPECT_EQ(screen.heading().title, "Nueva grabación");
  EXPECT_NE(findLabel(screen, "Sin audio"), nullptr);
  auto* save = findByName(screen, "Guardar");
  ASSERT_NE(save, nullptr);
  EXPECT_FALSE(save->get_sensitive());

  click(*findByName(screen, "Grabar"));
  settleApp();
  settle(screen);
  EXPECT_NE(findByName(screen, "Detener"), nullptr);
  EXPECT_FALSE(findByName(screen, "Importar WAV…")->get_sensitive());
  // Sets the length the fake reports for the take, so it must be in place before the stop click;
  // 4000 ms then shows as 00:04.
  engine->micRecordingLength = std::chrono::milliseconds(4000);
  click(*findByName(screen, "Detener"));
  settleApp();
  settle(screen);
  EXPECT_NE(findLabel(screen, "Audio de 00:04"), nullptr);
  EXPECT_NE(findByName(screen, "Volver a grabar"), nullptr);
  EXPECT_NE(findByName(screen, "Escuchar"), nullptr);
  // A take alone is not enough: saving needs audio and a name, and typing the name below is what
  // enables the button.
  EXPECT_FALSE(save->get_sensitive()) << "no name yet";
  typeText(*findFirst<Gtk::Entry>(screen), "Fuera de horario");
  settle(screen);
  EXPECT_TRUE(save->get_sensitive());
  writePng(window.window(), "greeting_edit_screen_1280x720");
  window.resize(1920, 1080);
  writePng(window.window(), "greeting_edit_screen_1920x1080");

  click(*save);
  settleApp();
  settle(screen);
  ASSERT_TRUE(handedBack);
  EXPECT_EQ(handedBack->name, "Fuera de horario");
  EXPECT_TRUE(closed);
  // The library was empty, so the new greeting also becomes the general one, and it must equal the
  // one handed to the saved callback.
  EXPECT_EQ(container.read(greetingsProvider).general(), handedBack);
}

}  // namespace
}  // namespace tavrin
