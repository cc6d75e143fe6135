// What the history screen shows, without a display: outcome and time texts,
// the clearing question, and which entries pass the search, the line filter
// and the views, with the right empty text, filter count and header state.
#include "src/features/history/presentation/history_screen_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavrin {
namespace {

// The text must be a readable date, since the parse result is dereferenced without a check.
VelkiraDateTime timeAt(const char* text) {
  return *VelkiraDateTime::tryParse(text);
}

// A fixed clock keeps "today" at 16 December 2026, so the expected texts do not depend on when the
// tests run.
const VelkiraDateTime kNow = timeAt("2026-12-16T15:00:00");

// By default the call starts at 09:05 on the day of kNow, so rows show just the hour. The stored
// id is built from callId and the start, and no display name is given.
CallLogEntry entry(std::string callId, CallOutcome outcome, std::string user = "201",
                   std::optional<std::string> line = "l1",
                   std::optional<AutoHandled> how = std::nullopt, int talk = 0,
                   std::optional<std::string> reason = std::nullopt,
                   CallDirection direction = CallDirection::incoming,
                   const char* started = "2026-12-16T09:05:00") {
  const VelkiraDateTime start = timeAt(started);
  return CallLogEntry(CallLogEntry::makeId(callId, start), std::move(line), direction, outcome,
                      "sip:" + user + "@pbx", user, std::nullopt, start, talk, std::move(reason),
                      how, start, start);
}

SipAccountModel account(std::string id, std::string label) {
  SipAccount a;
  a.id = std::move(id);
  a.username = "u";
  a.domain = "pbx";
  a.label = std::move(label);
  return SipAccountModel(a, false, std::nullopt);
}

// The message carries the call id as its own id, which is how a row finds its message.
VoiceMessage voice(std::string callId, std::string line, std::string user) {
  VoiceMessage m;
  m.id = std::move(callId);
  m.accountId = std::move(line);
  m.remoteUser = std::move(user);
  return m;
}

// Rows are identified by their titles, which are the users here because the entries have no
// display name.
std::vector<std::string> users(const HistoryScreenState& s) {
  std::vector<std::string> out;
  for (const HistoryRow& r : s.rows) out.push_back(r.title);
  return out;
}

// Automatic handling is tested before the outcome, so a call the machine answered reads as missed
// despite its 30 seconds of talk. Minutes do not roll over into hours: 3700 seconds are 61 times
// 60 plus 40, hence "61:40". A failed call shows its end reason and falls back to a fixed word
// when it has none.
TEST(HistoryTexts, OutcomeTextByTheFirstRuleThatApplies) {
  struct Case {
    CallLogEntry entry;
    const char* text;
  } cases[] = {
      {entry("a", CallOutcome::answered, "1", "l1", AutoHandled::answeringMachine, 30),
       "Perdida: atendió el contestador"},
      {entry("b", CallOutcome::missed, "1", "l1", AutoHandled::doNotDisturb),
       "Perdida: no molestar"},
      {entry("c", CallOutcome::missed, "1", "l1", AutoHandled::autoHangup),
       "Cortada automáticamente"},
      {entry("d", CallOutcome::answered, "1", "l1", std::nullopt, 75), "Atendida (1:15)"},
      {entry("e", CallOutcome::answered, "1", "l1", std::nullopt, 3700), "Atendida (61:40)"},
      {entry("f", CallOutcome::answered, "1", "l1", std::nullopt, 0), "Atendida (0:00)"},
      {entry("g", CallOutcome::missed), "Perdida"},
      {entry("h", CallOutcome::rejected), "Rechazada"},
      {entry("i", CallOutcome::failed, "1", "l1", std::nullopt, 0, "486 Busy Here"),
       "486 Busy Here"},
      {entry("j", CallOutcome::failed), "Falló"},
  };
  for (const Case& c : cases) EXPECT_EQ(HistoryScreenModel::outcomeText(c.entry), c.text);
}

// The machine's icon wins over the answered outcome, and a rejection wins over the direction.
// Direction matters for the two plain answered calls, which differ in nothing else that the icon
// shows.
TEST(HistoryTexts, IconFollowsHandlingThenOutcomeThenDirection) {
  EXPECT_EQ(HistoryScreenModel::iconOf(
                entry("a", CallOutcome::answered, "1", "l1", AutoHandled::answeringMachine)),
            HistoryIcon::voicemail);
  EXPECT_EQ(HistoryScreenModel::iconOf(entry("b", CallOutcome::rejected)), HistoryIcon::declined);
  EXPECT_EQ(HistoryScreenModel::iconOf(entry("c", CallOutcome::answered)), HistoryIcon::received);
  EXPECT_EQ(HistoryScreenModel::iconOf(entry("d", CallOutcome::answered, "1", "l1", std::nullopt, 5,
                                             std::nullopt, CallDirection::outgoing)),
            HistoryIcon::made);
}

TEST(HistoryTexts, TimeIsHoursToday_DayAndMonthOtherwise) {
  EXPECT_EQ(HistoryScreenModel::timeText(timeAt("2026-12-16T09:05:00"), kNow), "09:05");
  // Day and month carry no leading zeros, while the hour keeps its own: "3/7 09:05".
  EXPECT_EQ(HistoryScreenModel::timeText(timeAt("2026-07-03T09:05:00"), kNow), "3/7 09:05");
  EXPECT_EQ(HistoryScreenModel::timeText(timeAt("2025-12-16T23:59:00"), kNow), "16/12 23:59")
      << "the same day of another year is not today";
}

TEST(HistoryTexts, ClearQuestionCountsCallsAndMessages) {
  // Zero takes the plural form with its number, while exactly one drops the number, as in "la
  // llamada" and "el mensaje". With no messages that clause disappears altogether.
  EXPECT_EQ(HistoryScreenModel::clearQuestion(0, 2),
            "Se borran las 0 llamadas del historial, de todas las líneas, y los 2 mensajes que "
            "dejaron. No se puede deshacer.");
  EXPECT_EQ(HistoryScreenModel::clearQuestion(1, 0),
            "Se borran la llamada del historial, de todas las líneas. No se puede deshacer.");
  EXPECT_EQ(HistoryScreenModel::clearQuestion(3, 1),
            "Se borran las 3 llamadas del historial, de todas las líneas, y el mensaje que "
            "dejaron. No se puede deshacer.");
}

// Holds the inputs of the model as members. compute reads them afresh on each call, so a test
// changes one member and calls it again to see the effect.
class HistoryScreenCompute : public ::testing::Test {
 protected:
  HistoryScreenState compute(bool details = true) {
    return HistoryScreenModel::compute(entries, read, messages, accounts, filter, details, kNow);
  }
  // One call belongs to l1 and two to l2, and rows keep this order, so rows[1] is the answered
  // call c2.
  std::vector<CallLogEntry> entries{
      entry("c1", CallOutcome::missed, "201", "l1"),
      entry("c2", CallOutcome::answered, "202", "l2", std::nullopt, 75),
      entry("c3", CallOutcome::rejected, "203", "l2"),
  };
  HistoryRead read;
  std::vector<VoiceMessage> messages;
  std::vector<SipAccountModel> accounts{account("l1", "Recepción"), account("l2", "Ventas")};
  HistoryFilter filter;
};

TEST_F(HistoryScreenCompute, SearchFindsUserNameAndLineTitleInAnyCase) {
  // Surrounding spaces and case are ignored, so this finds the two calls on l2 through the label
  // of their account, not through anything stored in the entries.
  filter.search = "  VENTAS ";
  EXPECT_EQ(users(compute()), (std::vector<std::string>{"202", "203"}));
  EXPECT_EQ(compute().activeFilters, 1);
  filter.search = "RECEPCIÓN";
  EXPECT_EQ(users(compute()), (std::vector<std::string>{"201"})) << "accented capitals too";
  filter.search = "20";
  EXPECT_EQ(compute().rows.size(), 3u);
  // One account: the line is still searched, but neither named nor offered.
  accounts.pop_back();
  filter.search = "recep";
  const HistoryScreenState one = compute();
  EXPECT_EQ(users(one), (std::vector<std::string>{"201"}));
  EXPECT_TRUE(one.lineMenu.empty());
  EXPECT_EQ(one.rows[0].details, "Perdida · 09:05");
}

TEST_F(HistoryScreenCompute, TwoAccountsNameTheLineAndOfferTheMenu) {
  const HistoryScreenState s = compute();
  ASSERT_EQ(s.lineMenu.size(), 2u);
  EXPECT_EQ(s.lineMenu[1].title, "Ventas");
  EXPECT_EQ(s.rows[1].details, "Atendida (1:15) · 09:05 · Ventas");
  EXPECT_EQ(compute(false).rows[1].details, "") << "no second line without details";
}

// Entries are compared by their stored account id, so removing the account changes only the chip,
// which falls back from the label to the id; both rows stay.
TEST_F(HistoryScreenCompute, LineFilterUsesTheStoredIdEvenWhenTheAccountIsGone) {
  filter.lineId = "l2";
  EXPECT_EQ(users(compute()), (std::vector<std::string>{"202", "203"}));
  EXPECT_EQ(compute().lineChip, "Ventas");
  accounts.pop_back();
  EXPECT_EQ(compute().lineChip, "l2");
  EXPECT_EQ(compute().rows.size(), 2u);
  filter.views = {HistoryView::answered};
  // The line and the chosen view each add one to the count.
  EXPECT_EQ(compute().activeFilters, 2);
}

TEST_F(HistoryScreenCompute, EmptyTextsAndMarkAllFollowTheWholeHistory) {
  // With c1 read, nothing is left unseen: c2 is a plain answered call and c3 a plain rejection,
  // neither of which is notable.
  read.callIds = {"c1"};
  filter.views = {HistoryView::unseen};
  HistoryScreenState s = compute();
  EXPECT_TRUE(s.rows.empty());
  EXPECT_EQ(s.noMatchText, "No hay nada sin ver");
  EXPECT_FALSE(s.canMarkAllRead);
  // The special empty text belongs to the unseen view alone; adding a second view brings back the
  // general one.
  filter.views = {HistoryView::unseen, HistoryView::missed};
  EXPECT_EQ(compute().noMatchText, "Ninguna llamada coincide con el filtro");

  // An unheard message without an entry keeps nothing unseen in the list.
  messages.push_back(voice("other", "l1", "209"));
  filter.views.clear();
  EXPECT_FALSE(compute().canMarkAllRead);
  // Clearing the marks makes c1 unseen again, while the search hides every row, so the two effects
  // can be told apart.
  read = {};
  filter.search = "nadie";
  s = compute();
  EXPECT_TRUE(s.rows.empty());
  EXPECT_TRUE(s.canMarkAllRead) << "unseen anywhere in the history, not only in the rows shown";
  EXPECT_FALSE(HistoryScreenModel::compute({}, read, {}, accounts, {}, true, kNow).rows.size());
  // historyEmpty separates a history with no entries from one whose entries are all filtered out.
  EXPECT_TRUE(HistoryScreenModel::compute({}, read, {}, accounts, {}, true, kNow).historyEmpty);
}

TEST_F(HistoryScreenCompute, AMessageMarksTheRowUntilItIsHeard) {
  VoiceMessage m = voice("c2", "l2", "202");
  // Message length is padded to two digits for the minutes, "00:12", unlike the talk time "1:15".
  m.duration = std::chrono::seconds(12);
  m.path = "/tmp/m.wav";
  messages.push_back(m);
  HistoryScreenState s = compute();
  ASSERT_TRUE(s.rows[1].messageId);
  EXPECT_EQ(s.rows[1].details, "Atendida (1:15) · 09:05 · Ventas · mensaje de 00:12 (nuevo)");
  EXPECT_TRUE(s.rows[1].unseen) << "an unheard message makes its entry unseen";
  // The message status is changed in the stored copy, since m was copied into the vector.
  messages[0].heard = true;
  read.callIds = {"c2"};
  s = compute();
  EXPECT_EQ(s.rows[1].details, "Atendida (1:15) · 09:05 · Ventas · mensaje de 00:12");
  EXPECT_FALSE(s.rows[1].unseen);
  // A heard message still counts as a message, so the row passes this view although it is no
  // longer unseen.
  filter.views = {HistoryView::withMessage};
  EXPECT_EQ(users(compute()), (std::vector<std::string>{"202"}));
}

}  // namespace
}  // namespace tavrin
