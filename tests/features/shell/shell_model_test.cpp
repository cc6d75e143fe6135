/*
 * Checks the shell's presentation logic without a window: header texts and colours, where calls
 * are shown by width, call notifications, keyboard shortcuts and late answer keys. Two helpers
 * build SipCall and SipState values, which the tests hand to the functions under test, mostly
 * through tables of named cases. The header, placement and shortcut functions are checked as plain
 * input to output. ShellCallWatch and LateAnswerKeys remember earlier calls, so their tests are
 * sequences in which the order of steps matters and each step relies on the ones before it.
 */
#include "src/features/shell/presentation/shell_model.h"

#include <gtest/gtest.h>

#include <map>

#include "platform/async/manual_clock.h"
#include "tests/support/test_lines.h"

namespace tavrin {
namespace {

using testing_support::lineModel;
using Status = RegistrationStatus;

// The fixed remoteUri is what later expectations read back as "100", in "100 · Ana" and "100: 486
// Busy Here", so changing it breaks those texts. startedMs matters where several calls ring, since
// the earliest start wins.
SipCall call(std::string id, std::string line, CallState state,
             CallDirection direction = CallDirection::incoming, int startedMs = 0) {
  SipCall c;
  c.id = std::move(id);
  c.accountId = std::move(line);
  c.state = state;
  c.direction = direction;
  c.remoteUri = "sip:100@pbx";
  c.startedAt = platform::TimePoint(std::chrono::milliseconds(startedMs));
  return c;
}

// Calls are keyed by their id, so two calls with the same id would collapse into the later one.
// Give each call in a state its own id.
SipState stateWith(std::vector<SipCall> calls, std::map<std::string, RegistrationState> regs = {}) {
  SipState s;
  for (auto& c : calls) s.calls[c.id] = c;
  for (auto& [id, r] : regs) s.registrations[id] = r;
  return s;
}

// The total comes from the accounts and the registered count from the registrations, so a line
// with no registration entry still counts in the total: three lines and no entries give "0 de 3"
// and no colour. In "partial", a and b are registered and c failed, which gives 2 of 3 plus the
// error suffix.
TEST(ShellHeader, LinesSummaryAndHealth) {
  const auto reg = RegistrationState::registered();
  const auto fail = RegistrationState::failed("403");
  const struct {
    const char* name;
    std::vector<std::string> lines;
    std::map<std::string, RegistrationState> regs;
    std::string text;
    std::optional<std::uint32_t> color;
  } cases[] = {
      {"no lines", {}, {}, "Sin líneas", std::nullopt},
      {"none registering", {"a", "b", "c"}, {}, "0 de 3 líneas registradas", std::nullopt},
      {"partial",
       {"a", "b", "c"},
       {{"a", reg}, {"b", reg}, {"c", fail}},
       "2 de 3 líneas registradas (algunas con error)",
       0xFFFFB74D},
      {"all failed",
       {"a"},
       {{"a", fail}},
       "0 de 1 líneas registradas (fallaron todas)",
       0xFFE57373},
      {"registering",
       {"a", "b"},
       {{"a", reg}, {"b", RegistrationState::registering()}},
       "1 de 2 líneas registradas (registrando)",
       0xFFFDD835},
      {"all registered",
       {"a"},
       {{"a", reg}},
       "1 de 1 líneas registradas (todas registradas)",
       0xFF43A047},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<SipAccountModel> accounts;
    for (const auto& id : c.lines) accounts.push_back(lineModel(id));
    const auto v = shellHeaderView(stateWith({}, c.regs), accounts, 0);
    EXPECT_EQ(v.linesText, c.text);
    EXPECT_EQ(v.healthColor, c.color);
  }
}

TEST(ShellHeader, CountsAndTheirTexts) {
  // One call for each counter, plus a second for the last: the incoming call counts as ringing,
  // the outgoing one whose far end rings as outgoing, and held and connected calls both count as
  // in progress, hence "2 en curso".
  const auto s =
      stateWith({call("r1", "a", CallState::incoming),
                 call("o1", "a", CallState::remoteRinging, CallDirection::outgoing),
                 call("h1", "a", CallState::held), call("c1", "a", CallState::connected)});
  const auto v = shellHeaderView(s, {}, 3);
  EXPECT_EQ(v.ringingText, "1 sonando");
  EXPECT_EQ(v.outgoingText, "1 saliente");
  EXPECT_EQ(v.inCallText, "2 en curso");
  EXPECT_EQ(v.historyText, "Historial de llamadas: 3 sin ver");
  EXPECT_TRUE(v.callsExist);
  // Zero takes the plural form, "0 salientes" against "1 saliente", and a zero unseen count drops
  // the suffix from the history text instead of showing 0.
  const auto none = shellHeaderView(SipState{}, {}, 0);
  EXPECT_EQ(none.outgoingText, "0 salientes");
  EXPECT_EQ(none.historyText, "Historial de llamadas");
  EXPECT_FALSE(none.callsExist);
}

// The layout switches at a width of exactly 1000, so 999 and 1000 pin both sides of the boundary.
// At 999, changing the third argument alters just the last field of the result. With the second
// argument false the result is the default placement, at the wide and the narrow width tried.
TEST(ShellHeader, CallsPlacementByWidth) {
  EXPECT_EQ(callsPlacement(999, true, false), (CallsPlacement{false, true, true}));
  EXPECT_EQ(callsPlacement(999, true, true), (CallsPlacement{false, true, false}));
  EXPECT_EQ(callsPlacement(1000, true, false), (CallsPlacement{true, false, false}));
  EXPECT_EQ(callsPlacement(1000, false, true), CallsPlacement{});
  EXPECT_EQ(callsPlacement(600, false, false), CallsPlacement{});
}

TEST(ShellCallWatch, ARingingCallIsAnnouncedOnceUnlessItsLineTakesItSilently) {
  const struct {
    LineMode mode;
    bool announced;
  } cases[] = {
      {LineMode::normal, true},      {LineMode::answeringMachine, true},
      {LineMode::autoAnswer, true},  {LineMode::doNotDisturb, false},
      {LineMode::autoHangup, false}, {LineMode::silentAnswer, false},
  };
  const std::vector<SipAccountModel> accounts = {lineModel("a", {.label = "Recepción"})};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    // A new watch for each mode, because the ids k1 and k2 are reused and a watch remembers which
    // calls it has announced.
    ShellCallWatch watch;
    auto modeOf = [&](const std::string&) { return c.mode; };
    SipCall ringing = call("k1", "a", CallState::incoming);
    ringing.remoteDisplayName = "Ana";
    const SipState first = stateWith({ringing});
    // A null previous state stands for the first snapshot, so a call already ringing in it still
    // counts as new. The later steps pass true as the third argument in every mode, including the
    // silent ones where this result leaves the panel alone, so the final step expects the panel to
    // close in all of them.
    auto r = watch.onSipChanged(nullptr, first, false, modeOf, accounts);
    EXPECT_EQ(r.setCallsPanelOpen, c.announced ? std::optional<bool>(true) : std::nullopt);
    // Asserted rather than expected, because notices[0] is read next and would be out of range on
    // an empty list.
    ASSERT_EQ(r.notices.size(), c.announced ? 1u : 0u);
    if (c.announced) {
      // The notification id is derived from the call id, which lets the later closing steps name
      // the same notification without storing it. The body joins the number from the remote
      // address with the display name.
      EXPECT_EQ(r.notices[0],
                (ShellNotice{"incoming_call", shellNotificationId("k1"),
                             "Llamada entrante · " + accounts[0].account().title(), "100 · Ana"}));
    }
    // More updates while it rings, then it is answered: no new notification.
    SipState again = first;
    // Muting makes the two snapshots differ while the call keeps ringing, so this step shows that
    // a change alone does not announce the call again.
    again.calls["k1"].muted = true;
    auto stillRinging = watch.onSipChanged(&first, again, true, modeOf, accounts);
    EXPECT_TRUE(stillRinging.notices.empty());
    EXPECT_TRUE(stillRinging.closedNotices.empty()) << "it stays while the call rings";
    // Answered: its notification goes (an unannounced call has none to close).
    SipState answered = stateWith({call("k1", "a", CallState::connected)});
    auto onAnswer = watch.onSipChanged(&again, answered, true, modeOf, accounts);
    EXPECT_TRUE(onAnswer.notices.empty());
    EXPECT_EQ(onAnswer.closedNotices,
              c.announced ? std::vector<int>{shellNotificationId("k1")} : std::vector<int>{});
    // The same state is passed as before and after: the call was already connected, so there is no
    // second close to report.
    EXPECT_TRUE(watch.onSipChanged(&answered, answered, true, modeOf, accounts).closedNotices.empty())
        << "closed once";
    // Gone: forgotten, and the panel closes.
    SipState empty;
    // Once the call has left the state, notified() must be empty too, otherwise ids of finished
    // calls would pile up in the watch.
    auto closed = watch.onSipChanged(&answered, empty, true, modeOf, accounts);
    EXPECT_EQ(closed.setCallsPanelOpen, std::optional<bool>(false));
    EXPECT_TRUE(closed.closedNotices.empty());
    EXPECT_TRUE(watch.notified().empty());
    // A call that rings and ends unanswered closes its notification too.
    const SipState rings = stateWith({call("k2", "a", CallState::incoming)});
    // The result is dropped on purpose: this step is here so that the watch records k2 as
    // announced, which the next step needs in order to close it.
    watch.onSipChanged(&empty, rings, false, modeOf, accounts);
    EXPECT_EQ(watch.onSipChanged(&rings, empty, true, modeOf, accounts).closedNotices,
              c.announced ? std::vector<int>{shellNotificationId("k2")} : std::vector<int>{});
  }
}

TEST(ShellCallWatch, AFailedCallToastsOnceAndALostLineNotifies) {
  ShellCallWatch watch;
  const std::vector<SipAccountModel> accounts = {lineModel("a")};
  SipState before = stateWith({}, {{"a", RegistrationState::registered()}});
  SipCall busy = call("o1", "a", CallState::failed, CallDirection::outgoing);
  busy.endReason = "486 Busy Here";
  SipState after = before;
  // The failed call is placed in lastEnded and not among the current calls, so the toast has to
  // come from there.
  after.lastEnded = busy;
  // The notice depends on the change from registered to failed between the two snapshots, and its
  // body is the failure text given here.
  after.registrations["a"] = RegistrationState::failed("Tiempo de espera agotado");
  auto r = watch.onSipChanged(&before, after, false, nullptr, accounts);
  EXPECT_EQ(r.errorToast, std::optional<std::string>("100: 486 Busy Here"));
  ASSERT_EQ(r.notices.size(), 1u);
  EXPECT_EQ(r.notices[0].title, "Cuenta sin registro: " + accounts[0].account().title());
  EXPECT_EQ(r.notices[0].body, "Tiempo de espera agotado");
  // The same state again: nothing more.
  auto again = watch.onSipChanged(&after, after, false, nullptr, accounts);
  EXPECT_FALSE(again.errorToast);
  EXPECT_TRUE(again.notices.empty());
  // A line that fails its first registration, and a call that ends normally: nothing.
  SipState fresh;
  SipState firstFail = stateWith({}, {{"b", RegistrationState::failed("401")}});
  SipCall ended = call("o2", "b", CallState::ended, CallDirection::outgoing);
  firstFail.lastEnded = ended;
  auto quiet = watch.onSipChanged(&fresh, firstFail, false, nullptr, accounts);
  EXPECT_TRUE(quiet.notices.empty());
  EXPECT_FALSE(quiet.errorToast);
}

TEST(ShellShortcuts, KeysActOnTheRightCall) {
  // The order is chosen to catch a choice by position: c1 is held and comes before the connected
  // c2, and r2 is listed before r1 but started later, at 20 against 10. The right answers are
  // therefore c2 and r1, not the first match.
  const SipState s = stateWith({call("c1", "a", CallState::held),
                                call("r2", "a", CallState::incoming, CallDirection::incoming, 20),
                                call("r1", "a", CallState::incoming, CallDirection::incoming, 10),
                                call("c2", "a", CallState::connected)});
  using K = ShellShortcut::Kind;
  const struct {
    const char* name;
    // The values are given by position: the key, then Ctrl, Shift and Meta. So {'H', false, true,
    // true} is Meta+Shift+H.
    ShellKeyPress key;
    KeyboardShortcutsConfig config;
    std::optional<K> kind;
    // Compared just when a shortcut is expected; the rows with no kind leave it unused.
    std::string callId;
  } cases[] = {
      {"Enter answers the earliest ringing", {0xff0d}, {}, K::answer, "r1"},
      {"keypad Enter", {0xff8d}, {}, K::answer, "r1"},
      {"Space", {0x20}, {}, K::answer, "r1"},
      {"Shift+Space is a key like any other", {0x20, false, true}, {}, std::nullopt, ""},
      {"Enter with answering off", {0xff0d}, {.answerWithEnter = false}, std::nullopt, ""},
      {"Escape hangs up the connected call, not the held one", {0xff1b}, {}, K::hangup, "c2"},
      {"Ctrl+H", {'h', true}, {}, K::hangup, "c2"},
      {"Meta+Shift+H", {'H', false, true, true}, {}, K::hangup, "c2"},
      {"Ctrl+M mutes the connected call, not the held one", {'m', true}, {}, K::toggleMute, "c2"},
      {"Ctrl+M with muting off", {'m', true}, {.toggleMuteWithShortcut = false}, std::nullopt, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto got = shellShortcutFor(c.key, c.config, s);
    ASSERT_EQ(got.has_value(), c.kind.has_value());
    if (got) {
      EXPECT_EQ(got->kind, *c.kind);
      EXPECT_EQ(got->call.id, c.callId);
    }
  }
  // Sections, and keys with no call to act on.
  for (unsigned k = 0; k < 5; ++k) {
    const auto got = shellShortcutFor({0x31 + k, true}, {}, SipState{});
    ASSERT_TRUE(got);
    EXPECT_EQ(got->section, kAppSections[k]);
    // The same digit with Meta in place of Ctrl.
    EXPECT_TRUE(shellShortcutFor({0x31 + k, false, false, true}, {}, SipState{}));
  }
  EXPECT_FALSE(shellShortcutFor({0x31, true}, {.navigationShortcuts = false}, SipState{}));
  EXPECT_FALSE(shellShortcutFor({0xff1b}, {}, SipState{}));
  const SipState ringing =
      stateWith({call("r", "a", CallState::incoming, CallDirection::incoming)});
  // With no connected or outgoing call, hang-up falls through to the ringing one.
  ASSERT_TRUE(shellShortcutFor({'h', true}, {}, ringing));
  EXPECT_EQ(shellShortcutFor({'h', true}, {}, ringing)->call.id, "r");
  // Enter needs a ringing call and mute a connected one, so a lone connected call ignores Enter
  // and a lone held call ignores Ctrl+M.
  EXPECT_FALSE(shellShortcutFor({0xff0d}, {}, stateWith({call("c", "a", CallState::connected)})));
  EXPECT_FALSE(shellShortcutFor({'m', true}, {}, stateWith({call("h", "a", CallState::held)})));
}

// The hang-up shortcut's choice: the call the operator is busy with goes
// first, a caller waiting on hold last. Calls are listed in the call state's
// order (the order they appeared); a ringing call's number is its start.
TEST(ShellShortcuts, HangUpChoosesConnectedThenOutgoingThenRingingThenHeld) {
  const auto out = CallDirection::outgoing;
  const auto in = CallDirection::incoming;
  const struct {
    const char* name;
    std::vector<SipCall> calls;
    // Ids that the choice must skip, even when such a call would otherwise rank first: m is
    // connected, yet the held h is chosen.
    CallIdSet notTheOperators;
    std::optional<std::string> chosen;
  } cases[] = {
      {"nothing", {}, {}, std::nullopt},
      {"only ended and failed calls",
       {call("e", "a", CallState::ended), call("f", "a", CallState::failed, out)},
       {},
       std::nullopt},
      {"connected", {call("c", "a", CallState::connected)}, {}, "c"},
      {"held before connected",
       {call("h", "a", CallState::held), call("c", "a", CallState::connected)},
       {},
       "c"},
      {"held while placing a call",
       {call("h", "a", CallState::held), call("o", "a", CallState::calling, out)},
       {},
       "o"},
      {"held while the far end rings",
       {call("h", "a", CallState::held), call("o", "a", CallState::remoteRinging, out)},
       {},
       "o"},
      {"held and a caller ringing",
       {call("h", "a", CallState::held), call("r", "a", CallState::incoming, in)},
       {},
       "r"},
      {"placing a call while a caller rings",
       {call("r", "a", CallState::incoming, in), call("o", "a", CallState::calling, out)},
       {},
       "o"},
      {"two ringing: the earliest",
       {call("r2", "a", CallState::incoming, in, 20), call("r1", "a", CallState::incoming, in, 10)},
       {},
       "r1"},
      {"only held: the first of them",
       {call("h1", "a", CallState::held), call("h2", "a", CallState::held)},
       {},
       "h1"},
      {"every kind at once",
       {call("h", "a", CallState::held), call("r", "a", CallState::incoming, in),
        call("o", "a", CallState::calling, out), call("c", "a", CallState::connected),
        call("e", "a", CallState::ended)},
       {},
       "c"},
      {"the answering machine's call is not the operator's",
       {call("m", "a", CallState::connected), call("h", "a", CallState::held)},
       {"m"},
       "h"},
      {"a ringing call its line takes alone",
       {call("d", "a", CallState::incoming, in, 5), call("r", "a", CallState::incoming, in, 10)},
       {"d"},
       "r"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const SipState s = stateWith(c.calls);
    const auto target = hangupTarget(s, c.notTheOperators);
    // Ids are compared, with no target mapped to nullopt, so that "nothing to hang up" is checked
    // in the same line as a wrong choice.
    EXPECT_EQ(target ? std::optional<std::string>(target->id) : std::nullopt, c.chosen);
    // Each of the three keys ends that call, or does nothing.
    for (const ShellKeyPress key : {ShellKeyPress{0xff1b}, ShellKeyPress{'h', true},
                                    ShellKeyPress{'H', false, true, true}}) {
      // The same excluded ids go to the keyboard path, so the keys and hangupTarget must agree on
      // the call.
      const auto shortcut = shellShortcutFor(key, {}, s, c.notTheOperators);
      ASSERT_EQ(shortcut.has_value(), c.chosen.has_value());
      if (shortcut) {
        EXPECT_EQ(shortcut->kind, ShellShortcut::Kind::hangup);
        EXPECT_EQ(shortcut->call.id, *c.chosen);
      }
    }
  }
  // Enter answers no ringing call that is not the operator's.
  const SipState alone = stateWith({call("d", "a", CallState::incoming, in)});
  EXPECT_FALSE(shellShortcutFor({0xff0d}, {}, alone, {"d"}));
}

// An answer key is late within the second after the last ringing call
// stopped ringing: never while one rings, never before any rang, not with
// modifiers, not for other keys, and not with the answer keys switched off.
TEST(LateAnswerKeys, OnlyAnswerKeysInTheSecondAfterTheRingingStopped) {
  // Time moves just when the test advances it, so the limits below are exact to the millisecond.
  platform::ManualClock clock;
  constexpr unsigned kReturn = 0xff0d, kKpEnter = 0xff8d, kSpace = 0x20, kEscape = 0xff1b;
  const KeyboardShortcutsConfig on;
  const KeyboardShortcutsConfig off = on.copyWith({.answerWithEnter = false});
  LateAnswerKeys keys;
  const ShellKeyPress enter{kReturn};
  EXPECT_FALSE(keys.isLate(enter, on)) << "nothing rang yet";
  keys.ringing(true);
  EXPECT_FALSE(keys.isLate(enter, on)) << "while it rings Enter answers";
  // Five seconds of ringing is longer than the window itself, which shows that time spent ringing
  // is not counted: the window opens at ringing(false).
  clock.advance(5000);
  keys.ringing(true);  // another change while it still rings
  keys.ringing(false);
  struct Case {
    ShellKeyPress key;
    const KeyboardShortcutsConfig* config;
    bool late;
  };
  const Case cases[] = {
      {{kReturn}, &on, true},
      {{kKpEnter}, &on, true},
      {{kSpace}, &on, true},
      {{kEscape}, &on, false},
      {{kReturn, true}, &on, false},  // Ctrl+Enter
      {{kReturn}, &off, false},
  };
  // ms is the time already reached since the ringing stopped. Every row is asked at each time, so
  // asking must not use up the window.
  for (int ms : {0, 500, LateAnswerKeys::kAfterRingingMs - 1}) {
    for (const Case& c : cases) {
      EXPECT_EQ(keys.isLate(c.key, *c.config), c.late) << ms << " ms, key " << c.key.keyval;
    }
    // Moves on to the next value of ms. The last pass does not advance, which leaves the clock one
    // millisecond short of the limit.
    if (ms == 0) clock.advance(500);
    if (ms == 500) clock.advance(LateAnswerKeys::kAfterRingingMs - 1 - 500);
  }
  // This reaches kAfterRingingMs exactly, where the key is no longer late: the limit itself is
  // outside the window.
  clock.advance(1);
  EXPECT_FALSE(keys.isLate(enter, on)) << "a second later Enter is the dialer's again";
  keys.ringing(false);
  EXPECT_FALSE(keys.isLate(enter, on)) << "no new stop without a new ringing";
  keys.ringing(true);
  clock.advance(100);
  keys.ringing(false);
  // 1099 ms have passed since this ringing began but 999 since it stopped, so Enter is still late.
  clock.advance(999);
  EXPECT_TRUE(keys.isLate(enter, on)) << "the second runs from the last stop";
}

}  // namespace
}  // namespace tavrin
