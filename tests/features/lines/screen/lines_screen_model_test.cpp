// The lines screen's view model: its texts, the head's chips and counts, what
// a row offers, and the commands over the real accounts, call control and line
// modes on a fake engine.
#include "src/features/lines/presentation/lines_screen_model.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/async/main_context.h"
#include "src/features/account/data/memory_secret_store.h"
#include "src/features/account/presentation/accounts_notifier.h"
#include "src/features/autoanswer/data/auto_answer_repository.h"
#include "src/features/centrals/data/centrals_notifier.h"
#include "src/features/history/data/call_history_notifier.h"
#include "src/features/history/presentation/history_screen_model.h"
#include "src/features/lines/presentation/line_modes_service.h"
#include "src/features/lines/presentation/lines_controller.h"
#include "src/features/lines/presentation/tag_lines_screen_model.h"
#include "src/features/outgoing/presentation/line_picker.h"
#include "tests/support/app_container.h"
#include "tests/support/fake_sip_engine.h"
#include "tests/support/run_loop.h"
#include "tests/support/test_lines.h"
#include "tests/velkira/storage/storage_test_env.h"

namespace tavrin {
namespace {

using namespace testing_support;
using testing::ElementsAre;
using testing::IsEmpty;

// The parsed optional is dereferenced unchecked, so the text has to be one that tryParse accepts.
// The tests pass a full date and time where the hour matters and a bare date where it does not.
VelkiraDateTime at(const char* text) {
  return *VelkiraDateTime::tryParse(text);
}

// The call's id is built from the line's, so a call on "a" is "c-a"; the ringing row's test
// expects that id back as the one to answer.
SipCall callOn(const std::string& line, CallState state) {
  SipCall call;
  call.id = "c-" + line;
  call.accountId = line;
  call.state = state;
  call.remoteUri = "sip:300@pbx";
  return call;
}

// A line "a" whose registration, calls and default mark are the test's to choose. Calls default to
// none, so a test that passes just a registration gets an idle line.
LineStatus status(RegistrationState reg, std::vector<SipCall> calls = {}, bool isDefault = false) {
  return LineStatus(lineModel("a"), std::move(reg), std::move(calls), std::nullopt, isDefault);
}

// An entry on line "a" with party 300. The name and the reason are optional because the text
// changes without them: no name drops the parentheses, and a failed call without a reason falls
// back to a general word.
CallLogEntry entry(CallDirection dir, CallOutcome outcome, const char* start,
                   std::optional<std::string> name, std::optional<std::string> reason = {}) {
  return CallLogEntry("x_1", "a", dir, outcome, "sip:300@pbx", "300", std::move(name), at(start), 0,
                      std::move(reason));
}

// The cases put conditions in competition: a registered line with an incoming call reads
// "Sonando", and a failed one with a held call reads "En llamada". Calls therefore have to be
// looked at before the registration; with the order reversed, the first two cases would read
// "Registrada" and "Error: x".
TEST(LineTexts, StatusTextTakesTheFirstConditionThatHolds) {
  struct Case {
    LineStatus line;
    std::string text;
  };
  // The last case builds the failed state field by field to leave its reason empty, which has to
  // read "desconocido" rather than end after the colon.
  const std::vector<Case> cases{
      {status(RegistrationState::registered(), {callOn("a", CallState::incoming)}), "Sonando"},
      {status(RegistrationState::failed("x"), {callOn("a", CallState::held)}), "En llamada"},
      {status(RegistrationState::unregistered()), "Sin registrar"},
      {status(RegistrationState::registering()), "Registrando…"},
      {status(RegistrationState::registered()), "Registrada"},
      {status(RegistrationState::failed("403 Forbidden")), "Error: 403 Forbidden"},
      {status(RegistrationState{RegistrationStatus::failed, std::nullopt}), "Error: desconocido"},
  };
  for (const Case& c : cases) EXPECT_EQ(lineStatusText(c.line), c.text) << c.text;
}

TEST(LineTexts, LastCallShowsDirectionPartyTimeAndOutcome) {
  // A fixed present, so that what counts as today does not depend on the day the test runs. A call
  // of 2026-12-16 shows its time alone; one of another date gets day and month in front, without
  // leading zeros: 2026-03-07 gives "7/3 09:05".
  const VelkiraDateTime now = at("2026-12-16T15:00:00");
  EXPECT_EQ(lastCallText(std::nullopt, now), "Sin llamadas");
  EXPECT_EQ(
      lastCallText(
          entry(CallDirection::incoming, CallOutcome::answered, "2026-12-16T09:05:00", "Ana"), now),
      "Última: ↙ 300 (Ana) · 09:05 · Atendida");
  EXPECT_EQ(lastCallText(entry(CallDirection::outgoing, CallOutcome::missed, "2026-03-07T09:05:00",
                               std::nullopt),
                         now),
            "Última: ↗ 300 · 7/3 09:05 · Perdida");
  // The same day and month a year earlier is not today.
  EXPECT_EQ(lastCallText(entry(CallDirection::incoming, CallOutcome::rejected,
                               "2025-12-16T09:05:00", std::nullopt),
                         now),
            "Última: ↙ 300 · 16/12 09:05 · Rechazada");
  // 23:59 is later than the present of 15:00 but on the same date, so no day is shown: the
  // calendar date decides, not the hours between. The reason "Ocupado" takes the place of the
  // general outcome.
  EXPECT_EQ(lastCallText(entry(CallDirection::outgoing, CallOutcome::failed, "2026-12-16T23:59:00",
                               std::nullopt, "Ocupado"),
                         now),
            "Última: ↗ 300 · 23:59 · Ocupado");
  // Midnight is the other end of the same day and still counts as today. With no reason stored,
  // the failure reads "Falló".
  EXPECT_EQ(lastCallText(entry(CallDirection::outgoing, CallOutcome::failed, "2026-12-16T00:00:00",
                               std::nullopt),
                         now),
            "Última: ↗ 300 · 00:00 · Falló");
}

TEST(LineTexts, ACallHandledAutomaticallyReadsAsTheHistoryReadsIt) {
  // The answering machine answers, but the operator did not: not "Atendida".
  const VelkiraDateTime now = at("2026-12-16T15:00:00");
  // Two base entries serve three cases: marking yields a new entry and leaves the const base as it
  // was, so `answered` can be marked once for the machine and once for the automatic hangup.
  const CallLogEntry answered =
      entry(CallDirection::incoming, CallOutcome::answered, "2026-12-16T09:05:00", std::nullopt);
  const CallLogEntry declined =
      entry(CallDirection::incoming, CallOutcome::rejected, "2026-12-16T09:05:00", std::nullopt);
  const struct {
    CallLogEntry entry;
    const char* text;
  } cases[] = {
      {answered.markAutoHandled(AutoHandled::answeringMachine),
       "Última: ↙ 300 · 09:05 · Perdida: atendió el contestador"},
      {declined.markAutoHandled(AutoHandled::doNotDisturb),
       "Última: ↙ 300 · 09:05 · Perdida: no molestar"},
      {answered.markAutoHandled(AutoHandled::autoHangup),
       "Última: ↙ 300 · 09:05 · Cortada automáticamente"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(lastCallText(c.entry, now), c.text);
    // The literal above pins the words; this ties them to the history's own function. If one of
    // the two screens changed its wording alone, this comparison would fail.
    EXPECT_EQ(lastCallText(c.entry, now),
              "Última: ↙ 300 · 09:05 · " + HistoryScreenModel::outcomeText(c.entry));
  }
}

// Keeps the order of the views, so ElementsAre on the result checks where the buttons stand as
// well as which ones there are.
std::vector<LineAction> actionsOf(const std::vector<LineActionView>& views) {
  std::vector<LineAction> out;
  for (const auto& v : views) out.push_back(v.action);
  return out;
}

// The pointer leads into the caller's vector and is good while that vector lives. It is null when
// the action is not in the list, which some tests expect; those that dereference it at once count
// on the action being offered.
const LineActionView* find(const std::vector<LineActionView>& views, LineAction a) {
  for (const auto& v : views) {
    if (v.action == a) return &v;
  }
  return nullptr;
}

// The same line, mode and chosen actions are presented twice, wide and narrow, so the differences
// come from the width alone.
TEST(LineRowPresentation, ANarrowWindowKeepsOnlyTheCallActionInline) {
  const LineActionSet visible{LineAction::call, LineAction::doNotDisturb, LineAction::edit};
  const LineStatus line = status(RegistrationState::registered());
  const auto wide = presentLineRow(line, LineMode::doNotDisturb, visible, {}, at("2026-01-01"));
  EXPECT_THAT(actionsOf(wide.inlineActions),
              ElementsAre(LineAction::call, LineAction::doNotDisturb, LineAction::edit));
  EXPECT_FALSE(wide.modeBadge) << "the active mode is already a button";
  EXPECT_EQ(find(wide.inlineActions, LineAction::doNotDisturb)->tooltip, "No molestar: Sí");

  const auto narrow =
      presentLineRow(line, LineMode::doNotDisturb, visible, {.narrow = true}, at("2026-01-01"));
  EXPECT_THAT(actionsOf(narrow.inlineActions), ElementsAre(LineAction::call));
  // With the call action as the sole inline one, the menu takes the rest of kLineActions: its size
  // less one. An action missing from both places would be out of the operator's reach.
  EXPECT_EQ(narrow.menu.size(), kLineActions.size() - 1);
  // The mode's button has gone into the menu, so the badge now tells that the mode is on. In the
  // wide row the button did that, and a badge would have said it twice.
  EXPECT_EQ(narrow.modeBadge, LineAction::doNotDisturb);
  EXPECT_EQ(narrow.modeBadgeTooltip, "No molestar");
  const LineActionView* dnd = find(narrow.menu, LineAction::doNotDisturb);
  ASSERT_NE(dnd, nullptr);
  EXPECT_TRUE(dnd->isMode && dnd->active);
}

TEST(LineRowPresentation, ARingingLineOffersAnswerInsteadOfTheCallAction) {
  const LineActionSet visible{LineAction::call};
  const LineStatus ringing =
      status(RegistrationState::registered(), {callOn("a", CallState::incoming)});
  // The call action is among the visible ones here, so it would stand inline; the answer button
  // takes its place and the action is in neither list while the line rings.
  const auto row = presentLineRow(ringing, LineMode::normal, visible, {}, at("2026-01-01"));
  EXPECT_EQ(row.answerCallId, "c-a");
  EXPECT_EQ(row.icon, LineIcon::ringing);
  EXPECT_EQ(find(row.inlineActions, LineAction::call), nullptr);
  EXPECT_EQ(find(row.menu, LineAction::call), nullptr);

  // Not inline: the menu still holds it, with every other action that is not.
  const auto menuOnly =
      presentLineRow(ringing, LineMode::normal, {LineAction::doNotDisturb}, {}, at("2026-01-01"));
  // The answer is offered even though the call action was not chosen as visible: it depends on the
  // ringing call, not on the operator's choice of buttons.
  EXPECT_EQ(menuOnly.answerCallId, "c-a");
  EXPECT_THAT(actionsOf(menuOnly.inlineActions), ElementsAre(LineAction::doNotDisturb));
  // The inline do-not-disturb is the one action left out of the menu. The call action stays in it
  // because no inline button was replaced.
  EXPECT_EQ(menuOnly.menu.size(), kLineActions.size() - 1);
  EXPECT_NE(find(menuOnly.menu, LineAction::call), nullptr);
}

// A line that waits for the keyring says so in its row, under its title and
// in its switch's name, not as a plain inactive line.
TEST(LineRowPresentation, ALineWaitingForTheKeyringSaysSo) {
  const LineActionSet visible{LineAction::call};
  // The other fields keep their defaults, so what differs from the plain row further down comes
  // from the wait alone.
  LineRowContext waiting;
  waiting.keyringWait = LineKeyringWait::keyring;
  const auto row = presentLineRow(status(RegistrationState::unregistered()), LineMode::normal,
                                  visible, waiting, at("2026-01-01"));
  EXPECT_EQ(row.waitNote, "Espera al llavero del sistema para registrarse");
  EXPECT_EQ(row.statusText, "Sin registrar: espera al llavero del sistema");
  EXPECT_EQ(row.switchTooltip, "Inactiva: espera al llavero del sistema");
  // Waiting is not being active: the line is still unregistered, so the switch stays off and its
  // name gives the reason.
  EXPECT_FALSE(row.switchOn);

  // The same unregistered line without a wait: the note is empty and the switch offers to activate
  // it. This guards against the wait's texts reaching every inactive line.
  const auto plain = presentLineRow(status(RegistrationState::unregistered()), LineMode::normal,
                                    visible, {}, at("2026-01-01"));
  EXPECT_EQ(plain.waitNote, "");
  EXPECT_EQ(plain.switchTooltip, "Inactiva: activar");

  // Its password in the keyring's copy still to come into the file.
  LineRowContext inCopy;
  inCopy.keyringWait = LineKeyringWait::copy;
  const auto copy = presentLineRow(status(RegistrationState::unregistered()), LineMode::normal,
                                   visible, inCopy, at("2026-01-01"));
  EXPECT_EQ(copy.statusText, "Sin registrar: su contraseña sigue en el llavero del sistema");
  EXPECT_EQ(copy.switchTooltip, "Inactiva: su contraseña sigue en el llavero del sistema");

  // No keyring here: nothing to wait for, and the way on.
  LineRowContext none;
  none.keyringWait = LineKeyringWait::noKeyring;
  const auto noKeyring = presentLineRow(status(RegistrationState::unregistered()),
                                        LineMode::normal, visible, none, at("2026-01-01"));
  EXPECT_EQ(noKeyring.waitNote,
            "No hay llavero del sistema en este escritorio: editá la línea, cargá la contraseña "
            "y elegí \"Guardar sin cifrar\"");
  EXPECT_EQ(noKeyring.statusText, "Sin registrar: no hay llavero del sistema");
  EXPECT_EQ(noKeyring.switchTooltip, "Inactiva: sin contraseña, no hay llavero del sistema");
}

TEST(LineRowPresentation, SwitchAndEnablingFollowTheRegistration) {
  const LineActionSet visible{LineAction::call, LineAction::setDefault};
  const auto failed = presentLineRow(status(RegistrationState::failed("403")), LineMode::normal,
                                     visible, {}, at("2026-01-01"));
  // A failed registration leaves the switch on: the line is meant to be active, and the operator
  // must be able to turn it off. The status text tells of the error.
  EXPECT_TRUE(failed.switchOn);
  EXPECT_EQ(failed.switchTooltip, "Activa: desactivar");
  EXPECT_EQ(failed.statusText, "Error: 403");
  // Neither calling nor becoming the default is open to a line whose registration failed. Both
  // actions are still shown, disabled, so the row keeps its buttons in place.
  EXPECT_FALSE(find(failed.inlineActions, LineAction::call)->enabled);
  EXPECT_FALSE(find(failed.inlineActions, LineAction::setDefault)->enabled);

  const auto off = presentLineRow(status(RegistrationState::unregistered()), LineMode::normal,
                                  visible, {}, at("2026-01-01"));
  EXPECT_FALSE(off.switchOn);
  EXPECT_EQ(off.switchTooltip, "Inactiva: activar");

  const auto byDefault = presentLineRow(status(RegistrationState::registered(), {}, true),
                                        LineMode::normal, visible, {}, at("2026-01-01"));
  // The default line's star is lit and disabled at once: active tells the state, enabled whether
  // pressing it would do something, and there is nothing left to set.
  const LineActionView* star = find(byDefault.inlineActions, LineAction::setDefault);
  EXPECT_TRUE(star->active);
  EXPECT_FALSE(star->enabled);
  EXPECT_EQ(star->tooltip, "Es la línea por defecto");
  EXPECT_TRUE(find(byDefault.inlineActions, LineAction::call)->enabled);
}

// The subtitle joins the line's user, its central and its tags. Given a central's title, that
// title is shown; without one the line's domain, "pbx", stands in for it. With details off the
// subtitle is empty, however many tags the line has.
TEST(LineRowPresentation, DetailsNameTheCentralAndTheTags) {
  LineStatus tagged(lineModel("a", {.tags = {"Ventas", "Soporte"}}),
                    RegistrationState::registered(), {}, std::nullopt, false);
  const auto row =
      presentLineRow(tagged, LineMode::normal, {}, {.details = true, .centralTitle = "Sede Norte"},
                     at("2026-01-01"));
  EXPECT_EQ(row.subtitle, "u-a · Sede Norte · Ventas, Soporte");
  EXPECT_EQ(row.lastCallText, "Sin llamadas");
  const auto plain =
      presentLineRow(tagged, LineMode::normal, {}, {.details = true}, at("2026-01-01"));
  EXPECT_EQ(plain.subtitle, "u-a · pbx · Ventas, Soporte");
  EXPECT_EQ(presentLineRow(tagged, LineMode::normal, {}, {}, at("2026-01-01")).subtitle, "");
}

// The arguments are the total and the failures. 3 with 0 failed reads "3" as a success; 3 with 1
// failed reads 3 - 1 = 2, "2 de 3", as an error, so a partial failure does not pass for a success.
TEST(LineTexts, BulkToastCountsTheSuccesses) {
  EXPECT_EQ(bulkToast("Registradas", 3, 0), (LineToast{"Registradas: 3", ToastType::success}));
  EXPECT_EQ(bulkToast("Registradas", 3, 1), (LineToast{"Registradas: 2 de 3", ToastType::error}));
}

// The model over the real providers.
class LinesScreenModelTest : public ::testing::Test {
 protected:
  // Three lines chosen to differ: a and b belong to the central pbx-n, c to none and to another
  // domain, and a and c carry different tags. A search, a tag or a central therefore has something
  // to keep and something to hide. The fake engine and the keyring go into the container before
  // its notifiers are used.
  void SetUp() override {
    useEngine(container, engine);
    useKeyringOnly(container, keyring);
    Central north;
    north.id = "pbx-n";
    north.name = "Sede Norte";
    north.domain = "pbx";
    awaitTask(container.notifier(centralsProvider).save(north));
    awaitTask(container.notifier(callHistoryProvider).firstLoad());
    // Line c has no password: registering it fails.
    auto imported =
        container.notifier(accountsProvider)
            .import(
                {lineModel("a", {.label = "Recepción", .tags = {"Ventas"}}, {.centralId = "pbx-n"}),
                 lineModel("b", {.label = "Depósito"}, {.centralId = "pbx-n"}),
                 lineModel("c", {.domain = "otra", .label = "Guardia", .tags = {"Soporte"}})},
                {{"a", "pw-a"}, {"b", "pw-b"}}, false);
    ASSERT_TRUE(awaitTask(imported).isSuccess());
    settleApp();
    model = std::make_shared<LinesScreenModel>(container);
  }
  // The model is let go before the container it was built over, and pending work settles in
  // between. The last drain runs what disposing of the container may have queued, so that it does
  // not run into the next test.
  void TearDown() override {
    model.reset();
    settleApp();
    container.dispose();
    platform::drainMicrotasks();
  }

  // The chips' texts in the head's order, counts included, so a single comparison covers names,
  // numbers and order.
  std::vector<std::string> labels(const LinesScreenView& v) {
    std::vector<std::string> out;
    for (const auto& f : v.filters) out.push_back(f.label);
    return out;
  }
  // Presents the model anew on every call, so it tells the rows as they are after the last change;
  // a view kept from earlier would not follow.
  std::vector<std::string> rows() {
    std::vector<std::string> out;
    for (const auto& r : model->present().rows) out.push_back(r.id);
    return out;
  }
  // Settles after the task's own result is in, so that what the command set off elsewhere
  // (providers, the engine) has happened before the test looks at it.
  template <typename T>
  T run(platform::Task<T> task) {
    T out = awaitTask(std::move(task));
    settleApp();
    return out;
  }

  // Declared first and so destroyed last: the storage environment outlives the container and the
  // model, even when a failed SetUp leaves them for the destructors.
  StorageTestEnv env;
  std::shared_ptr<MemorySecretStore> keyring = std::make_shared<MemorySecretStore>();
  std::shared_ptr<FakeSipEngine> engine = std::make_shared<FakeSipEngine>();
  platform::state::Container container;
  std::shared_ptr<LinesScreenModel> model;
};

TEST_F(LinesScreenModelTest, FilterCountsAreOverEveryLineWhateverTheSearchTagOrCentral) {
  model->present();  // the screen is up before the calls come
  engine->setRegistration("a", RegistrationState::registered());
  engine->setRegistration("b", RegistrationState::failed("403"));
  engine->incomingCall("a", "sip:300@pbx");
  settleApp();
  // The chips overlap: a is both registered and ringing, so it counts in "Sonando" and in
  // "Registradas". b is the one in error and c the one unregistered, which makes 1 + 1 + 1 + 1 = 4
  // over three lines. A call that still rings is not yet "En llamada".
  const std::vector<std::string> expected{"Todas (3)",       "Sonando (1)",   "En llamada (0)",
                                          "Registradas (1)", "Con error (1)", "Sin registrar (1)"};
  EXPECT_EQ(labels(model->present()), expected);
  // The search and the tag both keep c, but the central set next holds a and b, so no row passes
  // all three. The counts must not move, and the three narrowings count as 3 active filters; the
  // chip, left at "Todas", adds none.
  model->setQuery("GUARDIA");
  model->toggleTag("Soporte");
  container.notifier(centralFilterProvider).set(std::optional<std::string>("pbx-n"));
  settleApp();
  const LinesScreenView narrowed = model->present();
  EXPECT_EQ(labels(narrowed), expected);
  EXPECT_EQ(narrowed.activeFilters, 3);
  EXPECT_THAT(narrowed.rows, IsEmpty());
  EXPECT_EQ(narrowed.emptyText, LinesScreenModel::kNoMatch);
}

TEST_F(LinesScreenModelTest, SearchMatchesNameExtensionCentralAndTagInAnyCase) {
  struct Case {
    const char* query;
    std::vector<std::string> lines;
  };
  // Each query replaces the one before, so the cases need no clearing in between. "sede norte"
  // finds b ahead of a: the rows do not follow the order of import. Blanks around " ventas " are
  // dropped before matching.
  for (const Case& c : std::vector<Case>{{"recepcion", {}},  // accents are not folded away
                                         {"RECEPCIÓN", {"a"}},
                                         {"u-b", {"b"}},
                                         {"sede norte", {"b", "a"}},
                                         {"soporte", {"c"}},
                                         {"  ventas ", {"a"}}}) {
    model->setQuery(c.query);
    settleApp();
    EXPECT_EQ(rows(), c.lines) << c.query;
  }
}

TEST_F(LinesScreenModelTest, AChipThatHidesEveryLineShowsTheNoMatchText) {
  model->chooseFilter(LineFilter::ringing);
  settleApp();
  EXPECT_EQ(model->present().emptyText, LinesScreenModel::kNoMatch);
  model->chooseFilter(LineFilter::ringing);  // the selected chip again stays
  // Index 1 is the ringing chip, second in the head after "Todas". Choosing a chip again keeps it,
  // unlike a tag, because some chip has to be selected.
  EXPECT_TRUE(model->present().filters[1].selected);
  // Back to every line first: with the ringing chip still on, no row would show and the tag could
  // not be told to work.
  model->chooseFilter(LineFilter::all);
  model->toggleTag("Ventas");
  settleApp();
  EXPECT_THAT(rows(), ElementsAre("a"));
  model->toggleTag("Ventas");  // the selected tag again clears it
  settleApp();
  EXPECT_EQ(rows().size(), 3u);
}

TEST_F(LinesScreenModelTest, BulkRegisterReportsTheFailuresAndIncludesHiddenSelectedLines) {
  model->toggleSelected("a");
  model->toggleSelected("b");
  model->toggleSelected("c");
  model->setQuery("Recepción");  // b and c are hidden but stay selected
  settleApp();
  EXPECT_EQ(model->present().selectionText, "3 seleccionadas");
  // The task is kept rather than awaited at once, so the next line can see the selection while the
  // operations are still on their way.
  auto task = model->bulk(LinesScreenModel::Bulk::registerLines);
  EXPECT_THAT(model->selection(), IsEmpty()) << "emptied before the operations end";
  // All three selected lines count, hidden or not: c fails for want of a password, so 3 - 1 = 2.
  EXPECT_EQ(run(std::move(task)), (LineToast{"Registradas: 2 de 3", ToastType::error}));
  // Two commands for three lines: c's failure is found before the engine is asked.
  EXPECT_EQ(engine->commandsOf("registerAccount").size(), 2u);

  // The bulk emptied the selection, so these toggles select again; had it been kept, they would
  // have unselected a and b. The search still hides b, and it is counted all the same.
  model->toggleSelected("a");
  model->toggleSelected("b");
  EXPECT_EQ(run(model->bulk(LinesScreenModel::Bulk::unregisterLines)),
            (LineToast{"Desregistradas: 2", ToastType::success}));
}

TEST_F(LinesScreenModelTest, DoNotDisturbIsToldAndDeclinesTheNextCall) {
  // Read for its effect, not its value: the service has to be up before the call comes in, since
  // it is what acts on the line's mode.
  container.read(lineModesServiceProvider);
  engine->setRegistration("a", RegistrationState::registered());
  settleApp();
  EXPECT_EQ(run(model->perform("a", LineAction::doNotDisturb)),
            (LineToast{"Recepción: No molestar", ToastType::info}));
  EXPECT_EQ(container.read(lineModeProvider("a")), LineMode::doNotDisturb);
  const SipCall call = engine->incomingCall("a", "sip:300@pbx");
  settleApp();
  // Exactly one hangup, for this call's id, without the test having touched the call.
  EXPECT_THAT(engine->commandsOf("hangup"), ElementsAre("hangup(" + call.id + ", true)"));

  // The same action again goes back to normal: it works as a toggle, and its toast tells the mode
  // the line ends in.
  EXPECT_EQ(run(model->perform("a", LineAction::doNotDisturb)),
            (LineToast{"Recepción: suena normal", ToastType::info}));
  EXPECT_EQ(container.read(lineModeProvider("a")), LineMode::normal);
}

TEST_F(LinesScreenModelTest, TheAnsweringMachineWithoutGreetingOpensItsScreen) {
  std::vector<std::string> opened;
  model->setLinks({.autoAnswer = [&](const std::string& id) { opened.push_back(id); }});
  // No greeting was set up for b, so the machine is not turned on: the toast says what is needed,
  // the link opens the screen for b, and the mode checked below stays normal. A line left in that
  // mode would answer with nothing to play.
  EXPECT_EQ(run(model->perform("b", LineAction::answeringMachine)),
            (LineToast{LinesScreenModel::kNeedGreeting, ToastType::info}));
  EXPECT_THAT(opened, ElementsAre("b"));
  EXPECT_EQ(container.read(lineModeProvider("b")), LineMode::normal);
}

TEST_F(LinesScreenModelTest, CallFromALineHandsItToTheDialer) {
  engine->setRegistration("b", RegistrationState::registered());
  settleApp();
  // An unregistered line gives no toast and leaves the dialer's line unset, so a refused call does
  // not change what the dialer would use.
  EXPECT_EQ(run(model->perform("c", LineAction::call)), std::nullopt);
  EXPECT_EQ(container.read(dialLineIdProvider), std::nullopt) << "c is not registered";
  run(model->perform("b", LineAction::call));
  // The handover is made of two values: the line to dial from and the request to show the dialer.
  // Both are needed, as the line alone would leave the operator on this screen.
  EXPECT_EQ(container.read(dialLineIdProvider), "b");
  EXPECT_EQ(container.read(sectionRequestProvider), AppSection::dialer);
}

TEST_F(LinesScreenModelTest, TheActivitySwitchReportsAFailureWithTheLinesTitle) {
  const auto toast = run(model->setActive("c", true));
  // Stops the test here when there is no toast, because the lines below dereference it.
  ASSERT_TRUE(toast);
  EXPECT_EQ(toast->type, ToastType::error);
  // rfind from position 0 gives 0 just when the text starts with the title. What follows the colon
  // is left open, so the error's wording can change without breaking this test.
  EXPECT_EQ(toast->text.rfind("Guardia: ", 0), 0u) << toast->text;
  // Success gives no toast. The single command counted below is a's: c was turned down before
  // reaching the engine.
  EXPECT_EQ(run(model->setActive("a", true)), std::nullopt);
  EXPECT_THAT(engine->commandsOf("registerAccount"), testing::SizeIs(1));
}

TEST(TagLinesScreenTexts, SubtitleCountsTheLinesAndOnlyATagWithTextIsAdded) {
  EXPECT_EQ(TagLinesScreenModel::subtitle(1), "1 línea");
  EXPECT_EQ(TagLinesScreenModel::subtitle(2), "2 líneas");
  const struct {
    const char* typed;
    std::optional<std::string> tag;
  } cases[] = {
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"\u00a0\t", std::nullopt},  // a pasted no-break space is a blank too
      {"  Ventas Norte ", "Ventas Norte"},
      {"soporte", "soporte"},  // the case stays as typed
  };
  // Blanks at both ends go and those inside stay, as in "Ventas Norte". A text of blanks alone
  // gives no tag at all, not an empty one.
  for (const auto& c : cases) EXPECT_EQ(TagLinesScreenModel::tagOf(c.typed), c.tag) << c.typed;
}

// Outside the fixture, whose SetUp imports three lines. With none, the empty text must be the one
// for having no lines, not the one for a search without matches.
TEST(LinesScreenModelEmpty, NoLinesShowsTheEmptyTextAndZeroCounts) {
  StorageTestEnv env;
  auto engine = std::make_shared<FakeSipEngine>();
  platform::state::Container container;
  useEngine(container, engine);
  LinesScreenModel model(container);
  const LinesScreenView v = model.present();
  EXPECT_EQ(v.emptyText, LinesScreenModel::kNoLines);
  // Checked with ASSERT because the next lines index 0 and 5. The six chips stay in the head at
  // zero instead of disappearing.
  ASSERT_EQ(v.filters.size(), 6u);
  EXPECT_EQ(v.filters[0].label, "Todas (0)");
  EXPECT_EQ(v.filters[5].label, "Sin registrar (0)");
  settleApp();
  container.dispose();
  platform::drainMicrotasks();
}

}  // namespace
}  // namespace tavrin
