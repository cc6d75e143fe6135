/*
 * Checks how a line gets its status from its account, registration, calls and history, and how
 * lists of lines are filtered, sorted, counted and summarised. The helpers build small fixed
 * inputs: a model from an id, calls and entries placed by minute on one base time, and a
 * LineStatus from those. The list tests go through filterLines with the arguments they do not
 * study left neutral, and compare ids, so only order or selection is checked. The last test starts
 * from the raw sources with buildLineStatuses.
 */
#include "src/features/lines/domain/line_status.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "src/features/call/presentation/call_colors.h"
#include "src/features/centrals/domain/central.h"
#include "src/features/lines/presentation/lines_controller.h"

using namespace tavrin;

namespace {

// 55 years of 365 days after the epoch. A fixed base instead of the clock gives the same times on
// every run; only the differences in minutes matter.
const auto kBase = std::chrono::system_clock::time_point{} + std::chrono::hours(24 * 365 * 55);

platform::TimePoint at(int minute) {
  return kBase + std::chrono::minutes(minute);
}

// The same instant as at(minute), in the type the history uses, so a call at minute 9 can be
// compared with an entry at minute 7.
VelkiraDateTime dateAt(int minute) {
  return VelkiraDateTime::fromMicrosecondsSinceEpoch(
      std::chrono::duration_cast<std::chrono::microseconds>(at(minute).time_since_epoch()).count());
}

// User name and domain follow from the id: "3" gives "u3" at "pbx-3.example". Without a label the
// title is made of these two, which the sorting by name then uses.
SipAccountModel model(const std::string& id, std::optional<std::string> label = std::nullopt,
                      std::vector<std::string> tags = {},
                      std::optional<std::string> centralId = std::nullopt) {
  SipAccount a;
  a.id = id;
  a.username = "u" + id;
  a.domain = "pbx-" + id + ".example";
  a.label = std::move(label);
  a.tags = std::move(tags);
  return SipAccountModel(a, true, std::move(centralId));
}

// The counter is shared by all tests, so ids are unique but depend on what ran before; compare
// with the id of the call made, not with a literal. Only the incoming state gives an incoming
// direction; a connected call is built as outgoing.
SipCall call(const std::string& line, CallState state, int minute = 0) {
  static int counter = 0;
  SipCall c;
  c.id = "c" + std::to_string(++counter);
  c.accountId = line;
  c.state = state;
  c.direction = state == CallState::incoming ? CallDirection::incoming : CallDirection::outgoing;
  c.remoteUri = "sip:200@pbx";
  c.startedAt = at(minute);
  return c;
}

// The minute is appended to the id, so entry("b", 30, "b") has the id "b30".
CallLogEntry entry(std::optional<std::string> line, int minute, const std::string& id = "e") {
  return CallLogEntry(id + std::to_string(minute), std::move(line), CallDirection::incoming,
                      CallOutcome::missed, "sip:200@pbx", "200", std::nullopt, dateAt(minute), 0,
                      std::nullopt);
}

RegistrationState reg(RegistrationStatus s) {
  return s == RegistrationStatus::failed ? RegistrationState::failed("403 Forbidden")
                                         : RegistrationState{s, std::nullopt};
}

LineStatus lineStatus(const std::string& id,
                      RegistrationStatus status = RegistrationStatus::registered,
                      std::vector<SipCall> calls = {},
                      std::optional<CallLogEntry> last = std::nullopt,
                      std::optional<std::string> label = std::nullopt) {
  return LineStatus(model(id, std::move(label)), reg(status), std::move(calls), std::move(last),
                    false);
}

LineStatus labelled(const std::string& id, const std::string& label,
                    RegistrationStatus status = RegistrationStatus::registered,
                    std::vector<SipCall> calls = {}) {
  return lineStatus(id, status, std::move(calls), std::nullopt, label);
}

// Keeps the order of the lines, so comparing the result checks sorting as well as selection.
std::vector<std::string> ids(const std::vector<LineStatus>& lines) {
  std::vector<std::string> out;
  for (const auto& l : lines) out.push_back(l.account().id);
  return out;
}

// Central, names, filter, query and tag are left open, so nothing is dropped and only the sort
// decides.
std::vector<LineStatus> sorted(const std::vector<LineStatus>& lines, LineSort sort) {
  return filterLines(lines, std::nullopt, {}, LineFilter::all, "", sort, std::nullopt);
}

using S = RegistrationStatus;

}  // namespace

TEST(LineStatusTest, RankAndCallGettersFollowCallsThenRegistration) {
  struct Case {
    const char* name;
    RegistrationStatus status;
    std::vector<CallState> calls;
    int rank;
    bool ringing;
    bool inCall;
  };
  // The ranks run from 0 to 5: ringing, in a call, failed, registering, registered, unregistered.
  // Calls count before the registration, so a failed line that rings has rank 0, not 2. Ringing
  // and in a call are separate answers: with a connected and an incoming call both are true, with
  // an incoming call alone only the first.
  const std::vector<Case> cases = {
      {"ringing beats an error", S::failed, {CallState::incoming}, 0, true, false},
      {"ringing beats a call",
       S::registered,
       {CallState::connected, CallState::incoming},
       0,
       true,
       true},
      {"held call", S::registered, {CallState::held}, 1, false, true},
      {"dialling call", S::unregistered, {CallState::calling}, 1, false, true},
      {"failed", S::failed, {}, 2, false, false},
      {"registering", S::registering, {}, 3, false, false},
      {"registered", S::registered, {}, 4, false, false},
      {"unregistered", S::unregistered, {}, 5, false, false},
  };
  for (const auto& c : cases) {
    std::vector<SipCall> calls;
    for (auto s : c.calls) calls.push_back(call("a", s));
    LineStatus l = lineStatus("a", c.status, calls);
    EXPECT_EQ(l.statusRank(), c.rank) << c.name;
    EXPECT_EQ(l.isRinging(), c.ringing) << c.name;
    EXPECT_EQ(l.inCall(), c.inCall) << c.name;
    EXPECT_EQ(l.ringingCall().has_value(), c.ringing) << c.name;
  }
}

TEST(LineStatusTest, RingingCallIsTheFirstIncomingOne) {
  auto first = call("a", CallState::incoming, 5);
  auto second = call("a", CallState::incoming, 1);
  // The first incoming call in the list wins, not the earliest: "first" started at minute 5 and
  // "second" at minute 1. The connected call ahead of them is passed over.
  LineStatus l = lineStatus("a", S::registered, {call("a", CallState::connected), first, second});
  ASSERT_TRUE(l.ringingCall());
  EXPECT_EQ(l.ringingCall()->id, first.id);
}

TEST(LineStatusTest, LastActivityIsTheLatestOfCallsAndHistory) {
  EXPECT_FALSE(lineStatus("a").lastActivity());
  EXPECT_EQ(lineStatus("a", S::registered, {}, entry("a", 7)).lastActivity(), dateAt(7));
  // The latest of minutes 3, 9 and 7 is 9, from a call; in the next check the call at 3 loses to
  // the entry at 7.
  EXPECT_EQ(
      lineStatus("a", S::registered,
                 {call("a", CallState::connected, 3), call("a", CallState::held, 9)}, entry("a", 7))
          .lastActivity(),
      dateAt(9));
  EXPECT_EQ(lineStatus("a", S::registered, {call("a", CallState::connected, 3)}, entry("a", 7))
                .lastActivity(),
            dateAt(7));
}

TEST(LineStatusTest, FiltersMatchTheirLines) {
  const std::vector<LineStatus> lines = {
      lineStatus("ringing", S::registered, {call("ringing", CallState::incoming)}),
      lineStatus("talking", S::registered, {call("talking", CallState::connected)}),
      lineStatus("registered"),
      lineStatus("failed", S::failed),
      lineStatus("registering", S::registering),
      lineStatus("unregistered", S::unregistered),
  };
  // The lists are in alphabetical order because the result is sorted the same way before
  // comparing. Filters overlap: a line that rings or talks is still registered, so it is listed
  // under both.
  const std::map<LineFilter, std::vector<std::string>> expected = {
      {LineFilter::all,
       {"failed", "registered", "registering", "ringing", "talking", "unregistered"}},
      {LineFilter::ringing, {"ringing"}},
      {LineFilter::inCall, {"talking"}},
      {LineFilter::registered, {"registered", "ringing", "talking"}},
      {LineFilter::error, {"failed"}},
      // Registering lines are neither registered nor "sin registrar".
      {LineFilter::unregistered, {"unregistered"}},
  };
  for (const auto& [filter, want] : expected) {
    auto got = ids(filterLines(lines, std::nullopt, {}, filter, "", LineSort::name, std::nullopt));
    // Sort by name puts the ringing line first; compare as sets of ids.
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, want) << labelOf(filter);
  }
  auto counts = countLines(lines);
  EXPECT_EQ(counts.size(), 6u);
  EXPECT_EQ(counts[LineFilter::all], 6);
  EXPECT_EQ(counts[LineFilter::registered], 3);
  EXPECT_EQ(counts[LineFilter::unregistered], 1);
}

TEST(LineStatusTest, CountingNoLinesGivesSixZeros) {
  auto counts = countLines({});
  ASSERT_EQ(counts.size(), 6u);
  // at() throws for a missing filter, where [] on a map would quietly supply a zero and let the
  // test pass.
  for (LineFilter f : kLineFilters) EXPECT_EQ(counts.at(f), 0) << labelOf(f);
}

TEST(LineStatusTest, RingingLineSortsFirstUnderEverySort) {
  // Without the rule for ringing "z" would not lead: its title comes last, its failed registration
  // ranks behind the call of "a", and its activity at minute 1 is older than minute 50.
  const std::vector<LineStatus> lines = {
      labelled("a", "Alfa", S::registered, {call("a", CallState::connected, 50)}),
      labelled("z", "Zulu", S::failed, {call("z", CallState::incoming, 1)}),
      labelled("b", "Bravo", S::registered),
  };
  for (LineSort sort : kLineSorts) {
    EXPECT_EQ(ids(sorted(lines, sort)).front(), "z") << labelOf(sort);
  }
}

TEST(LineStatusTest, StatusSortGoesFailedRegisteringRegisteredUnregisteredThenByTitle) {
  const std::vector<LineStatus> lines = {
      labelled("u", "Uno", S::unregistered),
      labelled("r2", "beta", S::registered),
      labelled("g", "Gamma", S::registering),
      labelled("r1", "Alfa", S::registered),
      labelled("f", "Fallida", S::failed),
      labelled("r3", "Charlie", S::registered),
      labelled("t", "Talking", S::registered, {call("t", CallState::held)}),
  };
  // "t" leads because a held call ranks before a failed registration. The three registered lines
  // follow their titles without regard to case; by code units "beta" would come after "Charlie".
  EXPECT_EQ(ids(sorted(lines, LineSort::status)),
            (std::vector<std::string>{"t", "f", "g", "r1", "r2", "r3", "u"}));
}

TEST(LineStatusTest, ActivitySortPutsLinesWithoutActivityLast) {
  const std::vector<LineStatus> lines = {
      labelled("none-b", "Bravo"),
      lineStatus("old", S::registered, {}, entry("old", 1), std::string("Zeta")),
      labelled("none-a", "alfa"),
      labelled("live", "Mike", S::registered, {call("live", CallState::connected, 30)}),
      lineStatus("mid", S::registered, {}, entry("mid", 10), std::string("Kilo")),
  };
  // Times fall from minute 30 to 10 to 1. The two lines without a time have nothing to compare, so
  // they go by title, "alfa" before "Bravo", though they were given the other way round.
  EXPECT_EQ(ids(sorted(lines, LineSort::activity)),
            (std::vector<std::string>{"live", "mid", "old", "none-a", "none-b"}));
}

TEST(LineStatusTest, EqualActivityTimesKeepTheirOrder) {
  const std::vector<LineStatus> lines = {
      lineStatus("z", S::registered, {}, entry("z", 4), std::string("Zeta")),
      lineStatus("a", S::registered, {}, entry("a", 4), std::string("Alfa")),
  };
  // Both were active at minute 4 and stay as given, Zeta before Alfa: the title breaks no tie
  // here, unlike for lines without activity, so the sort has to be stable.
  EXPECT_EQ(ids(sorted(lines, LineSort::activity)), (std::vector<std::string>{"z", "a"}));
}

TEST(LineStatusTest, NameSortIgnoresCaseAndAccents) {
  // Upper case matters in this list: by code units "BRAVO" would come before "alfa".
  const std::vector<LineStatus> lines = {
      labelled("c", "charlie"),
      labelled("b", "BRAVO"),
      labelled("e", "Éxito"),
      labelled("a", "alfa"),
  };
  // "éxito" (lower-cased) sorts after the plain letters, as code points do.
  EXPECT_EQ(ids(sorted(lines, LineSort::name)), (std::vector<std::string>{"a", "b", "c", "e"}));
}

TEST(LineStatusTest, SearchLooksAtTheLineAndItsCentral) {
  // Three cases of a central: one with a name, one whose name is blank, and an id that no central
  // in the list has.
  SipAccountModel withCentral = model("1", std::string("Recepción"), {"Ventas"}, "pbx-n");
  SipAccountModel blankCentral = model("2", std::nullopt, {}, "pbx-b");
  SipAccountModel lostCentral = model("3", std::string("Guardia"), {}, "pbx-gone");
  std::vector<LineStatus> lines;
  for (const auto& m : {withCentral, blankCentral, lostCentral}) {
    lines.emplace_back(m, RegistrationState::registered(), std::vector<SipCall>{}, std::nullopt,
                       false);
  }
  Central north;
  north.id = "pbx-n";
  north.name = "  Sede Norte  ";
  north.domain = "norte.example";
  Central blank;
  blank.id = "pbx-b";
  blank.name = " \u00a0\t";  // blank, also with a no-break space
  blank.domain = "central-sur.example";
  const auto names = centralDisplayNames({north, blank});

  struct Case {
    std::string query;
    std::vector<std::string> ids;
  };
  // Matching ignores case and takes part of a text: "norte" is found in "Sede Norte", and "ventas"
  // finds the tag "Ventas".
  const std::vector<Case> cases = {
      {"", {"2", "3", "1"}},  // titles: "u2@pbx-2.example", "Guardia", "Recepción"
      {"sede norte", {"1"}},
      {"  NORTE ", {"1"}},
      {"SUR", {"2"}},  // a central without a name is searched by its domain
      {"ventas", {"1"}},
      {"RECEPCIÓN", {"1"}},
      {"u3", {"3"}},
      {"pbx-3.example", {"3"}},
      {"guardia", {"3"}},
      {"pbx-gone", {}},  // the id of an unknown central is not searched
      {"nada", {}},
      {"\u00a0NORTE\u3000", {"1"}},  // pasted text: Unicode blanks around the query
  };
  for (const auto& c : cases) {
    auto got = filterLines(lines, std::nullopt, names, LineFilter::all, c.query, LineSort::name,
                           std::nullopt);
    auto gotIds = ids(got);
    std::sort(gotIds.begin(), gotIds.end());
    auto want = c.ids;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(gotIds, want) << "query \"" << c.query << "\"";
  }
}

TEST(LineStatusTest, TagAndCentralFiltersAreExact) {
  std::vector<LineStatus> lines;
  lines.emplace_back(model("1", std::nullopt, {"Ventas"}, "pbx-1"), RegistrationState::registered(),
                     std::vector<SipCall>{}, std::nullopt, false);
  lines.emplace_back(model("2", std::nullopt, {"ventas"}, "pbx-2"), RegistrationState::registered(),
                     std::vector<SipCall>{}, std::nullopt, false);
  lines.emplace_back(model("3"), RegistrationState::registered(), std::vector<SipCall>{},
                     std::nullopt, false);
  auto run = [&](std::optional<std::string> central, std::optional<std::string> tag) {
    return ids(filterLines(lines, central, {}, LineFilter::all, "", LineSort::name, tag));
  };
  EXPECT_EQ(run(std::nullopt, std::string("Ventas")), (std::vector<std::string>{"1"}));
  EXPECT_EQ(run(std::string("pbx-2"), std::nullopt), (std::vector<std::string>{"2"}));
  EXPECT_TRUE(run(std::string("pbx-2"), std::string("Ventas")).empty());
  EXPECT_EQ(run(std::nullopt, std::nullopt).size(), 3u);
}

TEST(LineStatusTest, TagsAreDistinctInCodeUnitOrder) {
  std::vector<LineStatus> lines;
  lines.emplace_back(model("1", std::nullopt, {"beta", "Zona"}), RegistrationState::registered(),
                     std::vector<SipCall>{}, std::nullopt, false);
  lines.emplace_back(model("2", std::nullopt, {"alfa", "beta", "Alfa"}),
                     RegistrationState::registered(), std::vector<SipCall>{}, std::nullopt, false);
  // "beta" is on both lines but listed once. Capitals come before small letters in code units,
  // hence "Zona" before "alfa".
  EXPECT_EQ(lineTags(lines), (std::vector<std::string>{"Alfa", "Zona", "alfa", "beta"}));
  EXPECT_TRUE(lineTags({}).empty());
}

TEST(LinesHealthTest, SummarisesTheCountedRegistrations) {
  struct Case {
    std::vector<RegistrationStatus> lines;
    LinesHealth health;
  };
  // Unregistered lines are left out of the summary: alone they give none, and beside two
  // registered lines they do not spoil allRegistered. One registering line decides the result,
  // whether the other is failed or registered.
  const std::vector<Case> cases = {
      {{}, LinesHealth::none},
      {{S::unregistered, S::unregistered}, LinesHealth::none},
      {{S::registered, S::failed}, LinesHealth::partial},
      {{S::registering, S::failed}, LinesHealth::registering},
      {{S::registering, S::registered}, LinesHealth::registering},
      {{S::registered, S::registered, S::unregistered}, LinesHealth::allRegistered},
      {{S::failed, S::failed, S::unregistered}, LinesHealth::allFailed},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    std::vector<SipAccountModel> accounts;
    std::map<std::string, RegistrationState> states;
    for (std::size_t j = 0; j < cases[i].lines.size(); ++j) {
      std::string id = "l" + std::to_string(j);
      accounts.push_back(model(id));
      states[id] = reg(cases[i].lines[j]);
    }
    // at() throws for an unknown id, so linesHealth may ask only about the accounts it was given.
    auto of = [&](const std::string& id) { return states.at(id); };
    EXPECT_EQ(linesHealth(accounts, of), cases[i].health) << "case " << i;
  }
}

TEST(LineStatusesTest, BuildsOneStatusPerAccountFromItsSources) {
  const std::vector<SipAccountModel> accounts = {model("a"), model("b"), model("c")};
  SipState sip;
  sip.registrations["a"] = RegistrationState::registered();
  sip.registrations["b"] = RegistrationState::failed("408");
  auto c1 = call("b", CallState::connected);
  auto c2 = call("a", CallState::incoming);
  auto c3 = call("b", CallState::held);
  for (const auto& c : {c1, c2, c3}) sip.calls[c.id] = c;
  // Newest first, as the history keeps it; the entry without a line is nobody's.
  const std::vector<CallLogEntry> history = {entry(std::nullopt, 40, "x"), entry("b", 30, "b"),
                                             entry("a", 20, "a"), entry("b", 10, "b")};

  auto statuses = buildLineStatuses(accounts, sip, std::string("b"), history);
  ASSERT_EQ(ids(statuses), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(statuses[0].registration(), RegistrationState::registered());
  EXPECT_EQ(statuses[1].registration(), RegistrationState::failed("408"));
  // "c" has no registration, call or entry in the sources and still gets a status, with
  // unregistered standing in for the missing registration.
  EXPECT_EQ(statuses[2].registration(), RegistrationState::unregistered());
  ASSERT_EQ(statuses[1].calls().size(), 2u);
  EXPECT_EQ(statuses[1].calls()[0].id, c1.id);
  EXPECT_EQ(statuses[1].calls()[1].id, c3.id);
  EXPECT_TRUE(statuses[2].calls().empty());
  ASSERT_TRUE(statuses[0].lastCall());
  EXPECT_EQ(statuses[0].lastCall()->id(), "a20");
  ASSERT_TRUE(statuses[1].lastCall());
  // The line has entries at minutes 30 and 10; the first match in a newest-first list is the
  // latest.
  EXPECT_EQ(statuses[1].lastCall()->id(), "b30");
  EXPECT_FALSE(statuses[2].lastCall());
  EXPECT_FALSE(statuses[0].isDefault());
  EXPECT_TRUE(statuses[1].isDefault());
}
