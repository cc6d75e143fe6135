// What the calls panel and bar show for a given call state, and which line
// the dialer and the line picker offer.
#include "src/features/calls_panel/presentation/calls_panel_view.h"

#include <gtest/gtest.h>

#include <chrono>

#include "platform/async/manual_clock.h"
#include "src/features/dialer/presentation/dialer_view.h"
#include "src/features/outgoing/presentation/line_picker_view.h"
#include "tests/support/test_lines.h"

namespace tavrin {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using testing_support::lineModel;

// Call times here are offsets in seconds from this fixed instant, so start and connect times, and
// durations worked out from them, are the same on each run.
const platform::TimePoint t0{milliseconds(1'700'000'000'000)};

// Fills in what the view code reads from a call. The id also becomes the user of remoteUri, so
// "ring" gives sip:ring@pbx and a contact whose number is "ring" can match it. Leaving out
// connectedSec leaves connectedAt unset, which is how a call that was never answered is built. The
// line defaults to "a", the id most tests give their first line.
SipCall makeCall(const std::string& id, CallDirection dir, CallState state, int startedSec,
                 std::optional<int> connectedSec = std::nullopt, std::string line = "a") {
  SipCall c;
  c.id = id;
  c.accountId = std::move(line);
  c.direction = dir;
  c.state = state;
  c.remoteUri = "sip:" + id + "@pbx";
  c.startedAt = t0 + seconds(startedSec);
  if (connectedSec) c.connectedAt = t0 + seconds(*connectedSec);
  return c;
}

// The calls are keyed by id, so two calls with the same id in one list would leave just the later
// one in the state.
SipState stateOf(std::vector<SipCall> calls) {
  SipState s;
  for (auto& c : calls) s.calls[c.id] = c;
  return s;
}

// Flattens each section to its title, a colon and its call ids, such as "SALIENTES (2): out1
// out2". One comparison then checks the order of the sections, the counts in their titles and the
// order of the calls inside them.
std::vector<std::string> titles(const std::vector<CallsSection>& sections) {
  std::vector<std::string> out;
  for (const auto& s : sections) {
    std::string t = s.title + ":";
    for (const auto& i : s.items) t += " " + i.call.id;
    out.push_back(t);
  }
  return out;
}

TEST(CallsPanelSections, SortEachCallIntoItsSectionOldestFirstAndSkipEmptyOnes) {
  // The calls are listed out of time order on purpose: out2 starts at second 9 and out1 at 2, yet
  // out1 must come first. Age orders calls within a section, not the sections: "held" is the
  // oldest of all and still comes last.
  const auto sip = stateOf({
      makeCall("out2", CallDirection::outgoing, CallState::connected, 9, 10),
      makeCall("ring", CallDirection::incoming, CallState::incoming, 5),
      makeCall("out1", CallDirection::outgoing, CallState::remoteRinging, 2),
      makeCall("quiet", CallDirection::incoming, CallState::connected, 1, 2),
      makeCall("held", CallDirection::incoming, CallState::held, 0, 1),
      makeCall("in", CallDirection::incoming, CallState::connected, 3, 4),
  });
  // "quiet" and "in" have the same direction and state. Only the id in the second argument moves
  // "quiet" out of ENTRANTES.
  EXPECT_EQ(titles(callsPanelSections(sip, {"quiet"}, {}, {})),
            (std::vector<std::string>{"SONANDO (1): ring", "EN SILENCIO (1): quiet",
                                      "SALIENTES (2): out1 out2", "ENTRANTES (1): in",
                                      "EN ESPERA (1): held"}));
  // A silent call put on hold is listed only among the held ones.
  const auto onHold = stateOf({makeCall("quiet", CallDirection::incoming, CallState::held, 1, 2)});
  EXPECT_EQ(titles(callsPanelSections(onHold, {"quiet"}, {}, {})),
            (std::vector<std::string>{"EN ESPERA (1): quiet"}));
  EXPECT_TRUE(callsPanelSections(SipState{}, {}, {}, {}).empty());
}

TEST(CallsPanelSections, TitleAContactByNameAndKeepTheUserInTheDetail) {
  // The clock is handed to no call below, yet the expected 01:05 is its 65 seconds counted from a
  // connect time of 0. Keep it in scope until the last expectation.
  platform::ManualClock clock(t0 + seconds(65));
  const std::vector<Contact> contacts = {Contact("c1", "Ana Gómez", "ring")};
  const std::vector<SipAccountModel> lines = {lineModel("a", {.label = "Recepción"})};
  auto ringing = makeCall("ring", CallDirection::incoming, CallState::incoming, 0);
  // The caller's own display name differs from the contact's name, so the title shows which of the
  // two wins and the detail still carries the other.
  ringing.remoteDisplayName = "ANA";
  auto sections = callsPanelSections(stateOf({ringing}), {}, contacts, lines);
  ASSERT_EQ(sections.size(), 1u);
  // This refers into sections, which is assigned anew further down, so item must not be used after
  // that.
  const CallItem& item = sections[0].items[0];
  EXPECT_EQ(item.title, "Ana Gómez");
  EXPECT_EQ(incomingDetail(item), "ring · ANA · a Recepción");

  // Without a contact the user shows once; a connected call shows its time.
  auto talking = makeCall("201", CallDirection::outgoing, CallState::connected, 0, 0);
  sections = callsPanelSections(stateOf({talking}), {}, contacts, lines);
  EXPECT_EQ(activeDetail(sections[0].items[0]), "Recepción · 01:05");
  auto far = makeCall("202", CallDirection::outgoing, CallState::remoteRinging, 0);
  sections = callsPanelSections(stateOf({far}), {}, {}, lines);
  EXPECT_EQ(activeDetail(sections[0].items[0]), "Recepción · Sonando del otro lado…");
}

TEST(ActiveControls, HoldKeypadAndTransferWaitForTheConnectTime) {
  CallItem ringingFar;
  ringingFar.call = makeCall("x", CallDirection::outgoing, CallState::remoteRinging, 0);
  CallItem connected;
  connected.call = makeCall("y", CallDirection::outgoing, CallState::connected, 0, 1);
  connected.call.muted = true;
  connected.speakerMuted = true;
  // One digit per control, in the order shown. In "110001" the three zeros are hold, keypad and
  // transfer, which stay disabled while the call has no connect time.
  auto enabled = [](const std::vector<CallControl>& cs) {
    std::string out;
    for (const auto& c : cs) out += c.enabled ? '1' : '0';
    return out;
  };
  EXPECT_EQ(enabled(activeControls(ringingFar, false)), "110001");
  EXPECT_EQ(enabled(activeControls(connected, false)), "111111");
  const auto cs = activeControls(connected, true);
  // The label names what a press would do, so a muted microphone reads "Activar mic." and an open
  // one "Silenciar".
  EXPECT_EQ(cs[0].label, "Activar mic.");
  EXPECT_TRUE(cs[0].selected);
  EXPECT_EQ(cs[1].label, "Activar parlante");
  EXPECT_TRUE(cs[3].selected) << "the keypad shows";
  EXPECT_EQ(activeControls(ringingFar, false)[0].label, "Silenciar");
  EXPECT_EQ(activeControls(ringingFar, false)[1].label, "Parlante");
}

TEST(CallsBar, CountsWhatRingsWhatGoesOutAndWhatIsInProgress) {
  struct Case {
    std::vector<SipCall> calls;
    bool visible;
    std::string text;
  };
  // An outgoing call counts as "saliente" even once connected, so o1 and o2 make two. Putting it
  // on hold moves it to "en curso", as h shows in the last case, which also covers the singular "1
  // saliente".
  const Case cases[] = {
      {{}, false, ""},
      {{makeCall("r", CallDirection::incoming, CallState::incoming, 0),
        makeCall("o1", CallDirection::outgoing, CallState::connected, 1, 1),
        makeCall("o2", CallDirection::outgoing, CallState::calling, 2)},
       true,
       "1 sonando · 2 salientes"},
      {{makeCall("r", CallDirection::incoming, CallState::incoming, 0),
        makeCall("o1", CallDirection::outgoing, CallState::connected, 1, 1),
        makeCall("o2", CallDirection::outgoing, CallState::calling, 2),
        makeCall("i", CallDirection::incoming, CallState::connected, 3, 3)},
       true,
       "1 sonando · 2 salientes · 1 en curso"},
      {{makeCall("o", CallDirection::outgoing, CallState::calling, 0),
        makeCall("h", CallDirection::outgoing, CallState::held, 1, 1)},
       true,
       "1 saliente · 1 en curso"},
  };
  for (const auto& c : cases) {
    const CallsBarView v = callsBarView(stateOf(c.calls));
    EXPECT_EQ(v.visible, c.visible) << c.text;
    EXPECT_EQ(v.text, c.text);
  }
}

// A line whose id is left out has no registration at all, which is how the tests below take a line
// out of service.
SipState registeredLines(const std::vector<std::string>& ids) {
  SipState s;
  for (const auto& id : ids) s.registrations[id] = RegistrationState::registered();
  return s;
}

TEST(DialerLine, TheDialerLineWhileRegisteredElseTheDefaultLine) {
  const std::vector<SipAccountModel> lines = {lineModel("a", {.label = "Alfa"}),
                                              lineModel("b", {.label = "Beta"})};
  SipState sip = registeredLines({"a", "b"});
  const auto def = lines[0].account();
  // Beta is chosen but is not the default, so the chip has no "(por defecto)". The last argument
  // is empty, hence no redial.
  DialerView v = dialerView(sip, std::string("b"), lines, def, std::nullopt);
  EXPECT_EQ(v.chipText, "Llamar con Beta");
  EXPECT_TRUE(v.chipPicks);
  EXPECT_TRUE(v.canCall);
  EXPECT_FALSE(v.canRedial);
  EXPECT_EQ(v.redialTooltip, "Volver a llamar (todavía no hay llamadas)");

  // The chosen line is gone: back to the default, which is dialling now.
  sip = registeredLines({"a"});
  // makeCall puts this call on line "a", the one the dialer falls back to, so that line is busy
  // and cannot call.
  sip.calls["c"] = makeCall("c", CallDirection::outgoing, CallState::calling, 0);
  v = dialerView(sip, std::string("b"), lines, def, std::nullopt);
  EXPECT_EQ(v.chipText, "Llamar con Alfa (por defecto) · llamando");
  EXPECT_FALSE(v.chipPicks);
  EXPECT_FALSE(v.canCall);

  v = dialerView(SipState{}, std::nullopt, lines, std::nullopt, std::nullopt);
  EXPECT_FALSE(v.line);
  EXPECT_FALSE(v.canCall);
  // Blanks around the number are trimmed before the check, so a field of spaces counts as empty.
  EXPECT_EQ(addContactTooltip("  "), "Agregar a la agenda (marcá un número)");
  EXPECT_EQ(addContactTooltip(" 204 "), "Agregar 204 a la agenda");
}

TEST(LinePickerView, SectionsFollowTheDefaultTheProposalAndTheSearch) {
  std::vector<SipAccountModel> lines = {lineModel("c", {.label = "carla"}),
                                        lineModel("a", {.label = "Ana"}),
                                        lineModel("b", {.label = "Bruno", .tags = {"ventas"}})};
  SipState sip = registeredLines({"a", "b", "c"});
  // The call is on "c", so each line lands in a different place: a is the default, b the
  // suggestion, and c is left among the others, disabled.
  sip.calls["x"] = makeCall("x", CallDirection::outgoing, CallState::calling, 0, std::nullopt, "c");
  const auto def = lines[1].account();
  LinePickerView v = linePickerView(sip, lines, def, std::string("b"), "");
  EXPECT_EQ(v.countText, "3 líneas activas");
  ASSERT_TRUE(v.defaultTile);
  EXPECT_EQ(v.defaultTile->id, "a");
  ASSERT_TRUE(v.suggestedTile);
  EXPECT_EQ(v.suggestedTile->subtitle, "u-b@pbx · usada antes con este número");
  EXPECT_EQ(v.othersHeading, "ACTIVAS");
  ASSERT_EQ(v.others.size(), 1u);
  EXPECT_EQ(v.others[0].subtitle, "u-c@pbx · llamando");
  EXPECT_FALSE(v.others[0].enabled) << "a dialling line cannot be picked";
  EXPECT_FALSE(v.focusSearch);

  // The default line proposed: no suggestion. A search hides both.
  v = linePickerView(sip, lines, def, std::string("a"), "");
  EXPECT_FALSE(v.suggestedTile);
  // The search ignores case and outer blanks and looks at tags too: no label contains "vent", but
  // Bruno's tag "ventas" does.
  v = linePickerView(sip, lines, def, std::nullopt, " VENT ");
  EXPECT_FALSE(v.defaultTile);
  EXPECT_FALSE(v.suggestedTile);
  EXPECT_EQ(v.othersHeading, "RESULTADOS");
  ASSERT_EQ(v.others.size(), 1u);
  EXPECT_EQ(v.others[0].id, "b");

  // Three lines are still passed in, but none is registered, so the picker counts zero.
  v = linePickerView(SipState{}, lines, std::nullopt, std::nullopt, "");
  EXPECT_TRUE(v.noLines);
  EXPECT_EQ(v.countText, "0 líneas activas");
  // Four more lines make seven, all registered. Three did not take the focus above, so these tests
  // place the threshold somewhere from four to seven without fixing it.
  for (int i = 0; i < 4; ++i) lines.push_back(lineModel("z" + std::to_string(i)));
  std::vector<std::string> ids;
  for (const auto& l : lines) ids.push_back(l.account().id);
  EXPECT_TRUE(linePickerView(registeredLines(ids), lines, def, std::nullopt, "").focusSearch)
      << "seven lines: the search takes the focus";
}

}  // namespace
}  // namespace tavrin
