/*
 * Turns finished calls into history entries, sends the entries through JSON and back, and checks
 * how read marks and views sort them. finishedCall supplies the SipCall that fromCall converts,
 * while entry builds a CallLogEntry directly, so a test can pick the id, outcome and creation time
 * itself. The JSON tests start from the output of toJson, alter single keys and read the result
 * with fromJson. The read and view tests pass a voice message status as a pointer, where null
 * means the call left no message.
 */
#include "src/features/history/domain/call_log_entry.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "src/features/history/domain/history_read.h"
#include "src/features/history/domain/history_view.h"

using namespace tavrin;
using std::chrono::microseconds;
using std::chrono::milliseconds;

namespace {

// The last three digits lie below a millisecond, so a test can tell a value cut to milliseconds
// from one kept whole.
const platform::TimePoint kStart{microseconds(1'741'000'000'123'456)};

// A talk time is what makes the call connected; without one, connectedAt stays unset and the call
// merely ends five seconds after it started.
SipCall finishedCall(CallDirection direction, CallState state, std::optional<std::string> reason,
                     std::optional<microseconds> talk = std::nullopt) {
  SipCall c;
  c.id = "lp-1-7";
  c.accountId = "acc-1";
  c.direction = direction;
  c.state = state;
  c.remoteUri = "sip:201@pbx.example";
  c.remoteDisplayName = "Recepción";
  c.startedAt = kStart;
  if (talk) {
    c.connectedAt = kStart + std::chrono::seconds(3);
    c.endedAt = *c.connectedAt + *talk;
  } else {
    c.endedAt = kStart + std::chrono::seconds(5);
  }
  c.endReason = std::move(reason);
  return c;
}

// The start is fixed at one second after the epoch and createdAt also serves as updatedAt, so
// tests that vary createdAt show which of the times a rule looks at.
CallLogEntry entry(std::string id, CallOutcome outcome, std::optional<AutoHandled> how = {},
                   CallDirection direction = CallDirection::incoming,
                   std::optional<VelkiraDateTime> createdAt = {}) {
  return CallLogEntry(std::move(id), "acc-1", direction, outcome, "sip:201@pbx", "201",
                      std::nullopt, VelkiraDateTime::fromMillisecondsSinceEpoch(1'000), 0,
                      std::nullopt, how, createdAt, createdAt);
}

}  // namespace

// The cases fix an order of precedence. A call that connected is answered whatever its state or
// reason; otherwise a failed state or an outgoing direction gives failed; only then does a 603
// reason separate rejected from missed. So "603 Decline" gives three different outcomes here:
// rejected, failed and answered.
TEST(CallLogEntryFromCall, OutcomeRules) {
  struct Case {
    const char* name;
    CallDirection direction;
    CallState state;
    std::optional<std::string> reason;
    // Becomes a talk time of one second, which makes finishedCall set connectedAt.
    bool connected;
    CallOutcome expected;
  };
  const std::vector<Case> cases{
      {"declined 603", CallDirection::incoming, CallState::ended, "603 Decline", false,
       CallOutcome::rejected},
      {"incoming ended otherwise", CallDirection::incoming, CallState::ended, "Colgada", false,
       CallOutcome::missed},
      {"incoming without reason", CallDirection::incoming, CallState::ended, std::nullopt, false,
       CallOutcome::missed},
      {"incoming failed", CallDirection::incoming, CallState::failed, "603 Decline", false,
       CallOutcome::failed},
      {"outgoing never connected", CallDirection::outgoing, CallState::ended, "Colgada", false,
       CallOutcome::failed},
      {"connected then failed", CallDirection::outgoing, CallState::failed, "Error", true,
       CallOutcome::answered},
      {"incoming connected", CallDirection::incoming, CallState::ended, "603 Decline", true,
       CallOutcome::answered},
  };
  for (const auto& c : cases) {
    auto call = finishedCall(c.direction, c.state, c.reason,
                             c.connected ? std::optional(microseconds(1'000'000)) : std::nullopt);
    EXPECT_EQ(CallLogEntry::fromCall(call).outcome(), c.expected) << c.name;
  }
}

TEST(CallLogEntryFromCall, CopiesTheCallAndBuildsTheId) {
  auto call =
      finishedCall(CallDirection::incoming, CallState::ended, "Colgada", microseconds(59'900'000));
  auto e = CallLogEntry::fromCall(call);
  // The id is the call id, an underscore and the start in whole milliseconds: 1741000000123456
  // microseconds become 1741000000123.
  EXPECT_EQ(e.id(), "lp-1-7_1741000000123");
  EXPECT_EQ(e.callId(), "lp-1-7");
  // Talk time is cut to whole seconds, not rounded: 59.9 seconds give 59.
  EXPECT_EQ(e.talkSeconds(), 59);
  EXPECT_EQ(e.accountId(), "acc-1");
  EXPECT_EQ(e.remoteUser(), "201");
  EXPECT_EQ(e.remoteDisplayName(), "Recepción");
  EXPECT_EQ(e.endReason(), "Colgada");
  // Only the id loses the microseconds; the stored start keeps them.
  EXPECT_EQ(e.startedAt().microsecondsSinceEpoch(), 1'741'000'000'123'456);
  EXPECT_FALSE(e.autoHandled());

  // Without a connection the talk time is zero, even though five seconds pass between start and
  // end.
  auto missed = CallLogEntry::fromCall(finishedCall(CallDirection::incoming, CallState::ended, {}));
  EXPECT_EQ(missed.talkSeconds(), 0);
}

// Splitting at the last underscore keeps call ids that contain underscores themselves intact:
// "a_b_123" gives "a_b". An id without an underscore is returned whole.
TEST(CallLogEntry, CallIdIsTheTextBeforeTheLastUnderscore) {
  EXPECT_EQ(entry("a_b_123", CallOutcome::missed).callId(), "a_b");
  EXPECT_EQ(entry("plain", CallOutcome::missed).callId(), "plain");
}

TEST(CallLogEntry, MarkKeepsIdentityAndCreation) {
  // A creation time five seconds after the epoch is far enough in the past that an update stamped
  // with the current clock must come after it.
  auto created = VelkiraDateTime::fromMillisecondsSinceEpoch(5'000);
  auto e = entry("c_1", CallOutcome::answered, {}, CallDirection::incoming, created);
  auto marked = e.markAutoHandled(AutoHandled::answeringMachine);
  EXPECT_EQ(marked.id(), "c_1");
  EXPECT_EQ(marked.createdAt(), created);
  EXPECT_EQ(marked.autoHandled(), AutoHandled::answeringMachine);
  EXPECT_TRUE(marked.updatedAt().isAfter(created));
  EXPECT_EQ(marked.outcome(), CallOutcome::answered);
}

TEST(CallLogEntryJson, RoundTripInKeyOrder) {
  auto call =
      finishedCall(CallDirection::outgoing, CallState::ended, "Colgada", microseconds(12'000'000));
  // The entry is marked so that the optional autoHandled key appears in the list of keys below.
  auto e = CallLogEntry::fromCall(call).markAutoHandled(AutoHandled::doNotDisturb);
  VelkiraJson j = e.toJson();
  std::vector<std::string> keys;
  for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
  // Comparing vectors checks the order of the keys as well as their presence.
  EXPECT_EQ(keys,
            (std::vector<std::string>{"id", "accountId", "direction", "outcome", "remoteUri",
                                      "remoteUser", "remoteDisplayName", "startedAt", "talkSeconds",
                                      "endReason", "autoHandled", "createdAt", "updatedAt"}));
  EXPECT_EQ(j["direction"], "outgoing");
  EXPECT_EQ(j["autoHandled"], "doNotDisturb");
  auto back = CallLogEntry::fromJson(j);
  EXPECT_EQ(back.toJson(), j);

  // An entry nobody marked leaves autoHandled out instead of writing null.
  VelkiraJson plain = CallLogEntry::fromCall(call).toJson();
  EXPECT_FALSE(plain.contains("autoHandled"));
  EXPECT_TRUE(plain["accountId"].is_string());
}

TEST(CallLogEntryJson, LegacyAutoAnsweredIsReadAndNeverWritten) {
  VelkiraJson j = entry("c_1", CallOutcome::answered).toJson();
  // The older boolean key can only say that the machine answered, so true is read as
  // answeringMachine and the next write uses the newer key.
  j["autoAnswered"] = true;
  auto e = CallLogEntry::fromJson(j);
  EXPECT_EQ(e.autoHandled(), AutoHandled::answeringMachine);
  VelkiraJson written = e.toJson();
  EXPECT_EQ(written["autoHandled"], "answeringMachine");
  EXPECT_FALSE(written.contains("autoAnswered"));

  // An unknown autoHandled name falls back to the older key, else to none.
  j["autoHandled"] = "robot";
  EXPECT_EQ(CallLogEntry::fromJson(j).autoHandled(), AutoHandled::answeringMachine);
  // With an unknown name and a false older key, neither source gives a value and the entry counts
  // as not handled automatically.
  j["autoAnswered"] = false;
  EXPECT_FALSE(CallLogEntry::fromJson(j).autoHandled());
}

TEST(CallLogEntryJson, OptionalKeysAndTimes) {
  VelkiraJson j = entry("c_1", CallOutcome::missed).toJson();
  j.erase("talkSeconds");
  j.erase("accountId");
  j.erase("createdAt");
  // An unreadable updatedAt is tolerated and replaced by the current time, whereas an unreadable
  // startedAt makes the whole record fail in BadRecordsFail.
  j["updatedAt"] = "no es una fecha";
  // Taken before reading, so the times filled in by fromJson can be compared without knowing the
  // exact clock value.
  auto before = VelkiraDateTime::now();
  auto e = CallLogEntry::fromJson(j);
  EXPECT_EQ(e.talkSeconds(), 0);
  EXPECT_FALSE(e.accountId());
  EXPECT_FALSE(e.createdAt().isBefore(before));
  EXPECT_FALSE(e.updatedAt().isBefore(before));
}

TEST(CallLogEntryJson, BadRecordsFail) {
  const VelkiraJson good = entry("c_1", CallOutcome::missed).toJson();
  struct Case {
    const char* key;
    VelkiraJson value;  // null: the key is removed
  };
  const std::vector<Case> cases{
      {"id", nullptr},        {"id", 5},         {"direction", "sideways"}, {"outcome", "lost"},
      {"remoteUri", nullptr}, {"remoteUser", 7}, {"startedAt", "ayer"},     {"startedAt", nullptr},
      {"talkSeconds", "3"},   {"endReason", 1},
  };
  for (const auto& c : cases) {
    // Each case damages a fresh copy, so a failure can come only from the one key it changes.
    VelkiraJson j = good;
    if (c.value.is_null()) {
      j.erase(c.key);
    } else {
      j[c.key] = c.value;
    }
    EXPECT_ANY_THROW(CallLogEntry::fromJson(j)) << c.key << " = " << c.value.dump();
  }
  // A record must be a JSON object at the top level; an empty array is refused too.
  EXPECT_ANY_THROW(CallLogEntry::fromJson(VelkiraJson::array()));
}

TEST(HistoryReadMarks, ReadNotableUnseen) {
  auto t = [](std::int64_t ms) { return VelkiraDateTime::fromMillisecondsSinceEpoch(ms); };
  // Two marks work side by side: everything created up to 2000 ms is read, and so is the call id
  // "marked" whatever its time.
  HistoryRead read{t(2'000), {"marked"}};
  auto early = entry("x_1", CallOutcome::missed, {}, CallDirection::incoming, t(2'000));
  // One millisecond past the limit is unread, while exactly 2000 is still read. Both entries start
  // at 1000 ms, so the creation time decides, not the start.
  auto late = entry("y_1", CallOutcome::missed, {}, CallDirection::incoming, t(2'001));
  auto marked = entry("marked_9", CallOutcome::missed, {}, CallDirection::incoming, t(9'000));
  EXPECT_TRUE(read.isRead(early));
  EXPECT_FALSE(read.isRead(late));
  EXPECT_TRUE(read.isRead(marked));

  EXPECT_TRUE(isNotable(entry("a_1", CallOutcome::answered, AutoHandled::answeringMachine)));
  EXPECT_TRUE(isNotable(entry("a_1", CallOutcome::rejected, AutoHandled::doNotDisturb)));
  // An automatic hangup does not make a rejected call notable, but do-not-disturb does. A missed
  // call stays notable even when it was hung up automatically.
  EXPECT_FALSE(isNotable(entry("a_1", CallOutcome::rejected, AutoHandled::autoHangup)));
  EXPECT_TRUE(isNotable(entry("a_1", CallOutcome::missed, AutoHandled::autoHangup)));
  EXPECT_FALSE(isNotable(entry("a_1", CallOutcome::answered)));

  // A plain answered call is not notable, so only its unheard message can make it unseen.
  VoiceMessageStatus unheard{"z", false};
  auto answered = entry("z_1", CallOutcome::answered);
  EXPECT_FALSE(isUnseen(HistoryRead{}, answered, nullptr));
  EXPECT_TRUE(isUnseen(HistoryRead{}, answered, &unheard));
  EXPECT_TRUE(isUnseen(HistoryRead{}, late, nullptr));
  EXPECT_FALSE(isUnseen(read, early, nullptr));
}

TEST(HistoryReadJson, RoundTripAndTolerantReading) {
  HistoryRead read{VelkiraDateTime::fromMillisecondsSinceEpoch(1'741'000'000'123), {"a", "b"}};
  EXPECT_EQ(HistoryRead::fromJson(read.toJson()), read);
  EXPECT_FALSE(HistoryRead{}.toJson().contains("readUntil"));

  // Unreadable contents are dropped one by one: the date text gives no limit, and the number and
  // null are skipped among the ids. A value of the wrong JSON type for the key itself throws, as
  // the checks below show.
  auto partial = HistoryRead::fromJson(
      VelkiraJson::parse(R"({"readUntil":"nunca","callIds":["a",3,null,"b"]})"));
  EXPECT_FALSE(partial.readUntil);
  EXPECT_EQ(partial.callIds, (std::set<std::string>{"a", "b"}));
  EXPECT_TRUE(HistoryRead::fromJson(VelkiraJson::object()).isInitial());
  EXPECT_ANY_THROW(HistoryRead::fromJson(VelkiraJson::parse(R"({"readUntil":5})")));
  EXPECT_ANY_THROW(HistoryRead::fromJson(VelkiraJson::parse(R"({"callIds":"a"})")));
  EXPECT_ANY_THROW(HistoryRead::fromJson(VelkiraJson::array()));
}

TEST(HistoryViews, LabelsAndSingleViews) {
  std::vector<std::string> labels;
  for (auto v : kHistoryViews) labels.push_back(labelOf(v));
  EXPECT_EQ(labels, (std::vector<std::string>{"No vistas", "Con mensaje", "Atendidas", "Perdidas",
                                              "Rechazadas", "Fallidas"}));
  HistoryRead none;
  // A call taken by the answering machine has the outcome answered, yet the views file it under
  // missed and not under answered.
  auto machine = entry("m_1", CallOutcome::answered, AutoHandled::answeringMachine);
  EXPECT_TRUE(matchesView(HistoryView::missed, none, machine, nullptr));
  EXPECT_FALSE(matchesView(HistoryView::answered, none, machine, nullptr));
  EXPECT_TRUE(matchesView(HistoryView::unseen, none, machine, nullptr));
  // The message view asks whether a message exists, so one already heard still matches.
  VoiceMessageStatus heard{"m", true};
  EXPECT_TRUE(matchesView(HistoryView::withMessage, none, machine, &heard));
  EXPECT_FALSE(matchesView(HistoryView::withMessage, none, machine, nullptr));
}

// Unseen and withMessage are conditions that must hold together, while outcome views are
// alternatives. With {unseen, missed} the seen missed call drops out; with {missed, rejected}
// either outcome is enough. An empty set lets everything through.
TEST(HistoryViews, ConditionsAndOutcomesCombine) {
  auto t = VelkiraDateTime::fromMillisecondsSinceEpoch(5'000);
  // Matches the call id of "seen_1", the part before the underscore, and sets no time limit.
  HistoryRead read{std::nullopt, {"seen"}};
  auto unseenMissed = entry("new_1", CallOutcome::missed);
  auto seenMissed = entry("seen_1", CallOutcome::missed);
  auto rejected = entry("rej_1", CallOutcome::rejected);
  auto answered = entry("ans_1", CallOutcome::answered, {}, CallDirection::incoming, t);
  using V = HistoryView;
  struct Case {
    std::set<V> views;
    std::vector<bool> expected;  // unseenMissed, seenMissed, rejected, answered
  };
  const std::vector<Case> cases{
      {{}, {true, true, true, true}},
      {{V::unseen, V::missed}, {true, false, false, false}},
      {{V::missed, V::rejected}, {true, true, true, false}},
      {{V::unseen}, {true, false, false, false}},
      {{V::unseen, V::withMessage}, {false, false, false, false}},
      {{V::answered, V::failed}, {false, false, false, true}},
  };
  for (const auto& c : cases) {
    std::vector<bool> got;
    // Pointers avoid copying the entries into the braced list.
    for (const auto* e : {&unseenMissed, &seenMissed, &rejected, &answered}) {
      got.push_back(matchesViews(c.views, read, *e, nullptr));
    }
    EXPECT_EQ(got, c.expected) << c.views.size();
  }
}
