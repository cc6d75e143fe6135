/*
 * Follows calls from a fake SIP engine into the history list, the call_log table and the badge of
 * unread calls. Tests drive the engine, let the queue settle, and compare the notifier's state
 * with rows read straight from the database. Loading is asynchronous, so start() waits for both
 * the history and the read marks, while some tests skip it on purpose to act during the load. A
 * restart replaces the container but keeps the stored data, which is how persistence is checked.
 */
#include "src/features/history/data/call_history_notifier.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/async/main_context.h"
#include "tests/support/app_container.h"
#include "tests/support/fake_sip_engine.h"
#include "tests/support/run_loop.h"
#include "tests/velkira/storage/storage_test_env.h"
#include "velkira/src/storage/velkira_storage.h"

using namespace tavrin;
using testing_support::awaitTask;
using testing_support::DebugCapture;
using testing_support::FakeSipEngine;
using testing_support::StorageTestEnv;

using testing_support::settleApp;
using testing_support::useEngine;

namespace {

// Voice messages as a test sets them.
const auto testMessagesProvider =
    platform::state::makeStateProvider<std::vector<VoiceMessageStatus>>("testMessages", {});

// Notes the calls in order and completes at once. It changes no message status, so a test that
// wants a message heard must also set it in testMessagesProvider.
struct RecordingMarks : VoiceMessageMarks {
  std::vector<std::string> calls;
  platform::Task<void> markHeard(std::string id) override {
    calls.push_back("markHeard(" + id + ")");
    return platform::Task<void>::ready();
  }
  platform::Task<void> markAllHeard() override {
    calls.push_back("markAllHeard");
    return platform::Task<void>::ready();
  }
};

// The constructor and destructor do the building and the teardown, so each test starts with a
// container but with nothing loaded until it calls start().
class HistoryTest : public ::testing::Test {
 protected:
  HistoryTest() { build(); }
  ~HistoryTest() override { teardown(); }

  void build() {
    container = std::make_unique<platform::state::Container>();
    engine = std::make_shared<FakeSipEngine>();
    useEngine(*container, engine);
    // Watching the test's own provider makes the badge follow each set() on it, as it would follow
    // real messages.
    container->overrideWith(historyVoiceMessagesProvider, [](platform::state::Ref& ref) {
      return ref.watch(testMessagesProvider);
    });
    // The lambda keeps its own shared pointer instead of reaching through the fixture. The same
    // recorder serves the containers built after a restart.
    auto m = marks;
    container->overrideWith(voiceMessageMarksProvider, [m](platform::state::Ref&) {
      return std::shared_ptr<VoiceMessageMarks>(m);
    });
  }
  void teardown() {
    // Settles first, so that saves still under way reach the table before the container is
    // disposed. The drain then runs what the disposal itself queued.
    settleApp();
    container->dispose();
    platform::drainMicrotasks();
  }
  // The storage restarts between the two containers, so the new one reads from the database and
  // not from anything the old one held. The list stays empty until the load is done.
  void restart() {
    teardown();
    env.restart();
    build();
  }

  CallHistoryNotifier& history() { return container->notifier(callHistoryProvider); }
  const std::vector<CallLogEntry>& entries() { return container->read(callHistoryProvider); }
  HistoryReadNotifier& reads() { return container->notifier(historyReadProvider); }
  int badge() { return container->read(callsIndicatorProvider); }
  // These are entry ids, not call ids: an entry's id begins with the call id followed by "_".
  std::vector<std::string> ids() {
    std::vector<std::string> out;
    for (const auto& e : entries()) out.push_back(e.id());
    return out;
  }
  // History created and loaded.
  void start() {
    awaitTask(history().firstLoad());
    awaitTask(reads().firstLoad());
  }
  // One call that rang and ended without being answered; returns its call id.
  std::string missedCall(const std::string& uri = "sip:201@pbx") {
    auto c = engine->incomingCall("acc-1", uri);
    engine->endCall(c.id, "Colgada");
    settleApp();
    return c.id;
  }
  // Goes past the notifier to the database. Column 0 is the entry's id and column 1 its JSON text.
  std::vector<std::vector<std::string>> rows() {
    return StorageTestEnv::query(env.db("tavrin_app.db"), "SELECT id, data FROM call_log");
  }
  // Both values are pasted between single quotes in the SQL text, so neither may contain one.
  void storeRow(const std::string& id, const std::string& json) {
    StorageTestEnv::query(env.db("tavrin_app.db"),
                          "INSERT OR REPLACE INTO call_log (id, data, updated_at) VALUES ('" + id +
                              "', '" + json + "', '2025-01-01T00:00:00.000')");
  }

  // Declared before the container, so it is destroyed after it and the storage outlives its users.
  StorageTestEnv env;
  std::shared_ptr<RecordingMarks> marks = std::make_shared<RecordingMarks>();
  std::unique_ptr<platform::state::Container> container;
  std::shared_ptr<FakeSipEngine> engine;
};

}  // namespace

// A ringing call leaves no entry. The entry is made when the call ends, and the connect in between
// is what makes it answered.
TEST_F(HistoryTest, RecordsOnlyFinishedCallsAndSavesThem) {
  start();
  auto c = engine->incomingCall("acc-1", "sip:201@pbx", "Ana");
  settleApp();
  EXPECT_TRUE(entries().empty());
  engine->connect(c.id);
  engine->endCall(c.id);
  settleApp();
  ASSERT_EQ(entries().size(), 1u);
  EXPECT_EQ(entries()[0].outcome(), CallOutcome::answered);
  EXPECT_EQ(entries()[0].callId(), c.id);
  auto stored = rows();
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0][0], entries()[0].id());
}

// The mark comes while the call still rings, so there is no entry to put it on. It is kept by call
// id and joined to the entry once the call ends, before the row is written, as the JSON shows.
TEST_F(HistoryTest, PendingMarkIsAppliedWhenTheEntryArrives) {
  start();
  auto c = engine->incomingCall("acc-1", "sip:201@pbx");
  settleApp();
  awaitTask(history().markAutoHandled(c.id, AutoHandled::doNotDisturb));
  EXPECT_TRUE(entries().empty());
  engine->endCall(c.id, "603 Decline");
  settleApp();
  ASSERT_EQ(entries().size(), 1u);
  EXPECT_EQ(entries()[0].autoHandled(), AutoHandled::doNotDisturb);
  EXPECT_EQ(entries()[0].outcome(), CallOutcome::rejected);
  EXPECT_NE(rows()[0][1].find("\"autoHandled\":\"doNotDisturb\""), std::string::npos);
}

TEST_F(HistoryTest, LateMarkResavesAndMovesToTheFront) {
  start();
  auto first = missedCall();
  auto second = missedCall();
  ASSERT_EQ(entries()[0].callId(), second);
  // Counts notifications: the first mark gives exactly one, and repeating it gives none, so
  // listeners are not woken for nothing.
  int changes = 0;
  auto sub = container->listen(callHistoryProvider, [&](const auto&, const auto&) { ++changes; });
  awaitTask(history().markAutoAnswered(first));
  settleApp();
  EXPECT_EQ(entries()[0].callId(), first);
  EXPECT_EQ(entries()[0].autoHandled(), AutoHandled::answeringMachine);
  EXPECT_EQ(changes, 1);
  // The same mark again changes nothing.
  awaitTask(history().markAutoAnswered(first));
  EXPECT_EQ(changes, 1);

  restart();
  start();
  // Looked up by call id, since the move to the front need not survive the load, which orders by
  // start time.
  auto loaded = std::find_if(entries().begin(), entries().end(),
                             [&](const CallLogEntry& e) { return e.callId() == first; });
  ASSERT_NE(loaded, entries().end());
  EXPECT_EQ(loaded->autoHandled(), AutoHandled::answeringMachine);
}

// During a run the entry added last is at the front; after a load the order is by start, newest
// first. Here a starts, b starts, b ends, a ends: a leads before the restart and b after it.
TEST_F(HistoryTest, EntriesSurviveARestartNewestStartFirst) {
  start();
  auto a = engine->incomingCall("acc-1", "sip:1@pbx");
  auto b = engine->incomingCall("acc-1", "sip:2@pbx");
  // b ends first, then a: in this run a is at the front.
  engine->endCall(b.id);
  engine->endCall(a.id);
  settleApp();
  ASSERT_EQ(entries().size(), 2u);
  EXPECT_EQ(entries()[0].callId(), a.id);

  restart();
  start();
  ASSERT_EQ(entries().size(), 2u);
  EXPECT_EQ(entries()[0].callId(), b.id);  // started later
  EXPECT_EQ(entries()[1].callId(), a.id);
}

TEST_F(HistoryTest, LoadMergesWithCallsRecordedMeanwhile) {
  start();
  missedCall();
  missedCall();
  auto before = ids();
  restart();
  // A call ends before the load has finished.
  history();
  auto c = missedCall();
  awaitTask(history().firstLoad());
  settleApp();
  auto now = ids();
  ASSERT_EQ(now.size(), 3u);
  // Two stored entries and one new one make three. The set has the same size only if none was
  // taken in twice.
  EXPECT_EQ(std::set<std::string>(now.begin(), now.end()).size(), 3u);
  // The new call may be at either end, but never between the two loaded ones.
  EXPECT_TRUE(now[0].starts_with(c + "_") || now[2].starts_with(c + "_"));
  for (const auto& id : before) EXPECT_NE(std::find(now.begin(), now.end(), id), now.end());
}

// One row that can't be parsed makes the whole load fail, so the valid stored call isn't listed
// either. Nothing is deleted, and later calls are still recorded.
TEST_F(HistoryTest, UnreadableRowFailsTheLoadButRecordingGoesOn) {
  start();
  missedCall();
  restart();
  storeRow("bad_1", R"({"id":"bad_1","direction":"sideways"})");
  // Has to exist before start(), as the message is logged during the load.
  DebugCapture debug;
  start();
  EXPECT_TRUE(entries().empty());
  ASSERT_FALSE(debug.lines.empty());
  EXPECT_TRUE(debug.lines.back().starts_with("[Tavrin History] No se pudo leer el historial: "))
      << debug.lines.back();
  missedCall();
  EXPECT_EQ(entries().size(), 1u);
  // The call from before the restart, the unreadable row and the new call.
  EXPECT_EQ(rows().size(), 3u);  // the bad row stays
}

TEST_F(HistoryTest, DeleteAndClearReachTheTable) {
  start();
  missedCall();
  auto keep = missedCall();
  // The newest entry comes first, so index 1 is the older call. The id is copied before the entry
  // is removed.
  auto gone = entries()[1].id();
  awaitTask(history().remove(gone));
  EXPECT_EQ(entries().size(), 1u);
  EXPECT_EQ(rows().size(), 1u);
  restart();
  start();
  ASSERT_EQ(entries().size(), 1u);
  EXPECT_EQ(entries()[0].callId(), keep);

  awaitTask(history().clear());
  EXPECT_TRUE(entries().empty());
  EXPECT_TRUE(rows().empty());
}

TEST_F(HistoryTest, DisposedNotifierStopsRecording) {
  start();
  container->dispose();
  auto c = engine->incomingCall("acc-1", "sip:1@pbx");
  engine->endCall(c.id);
  settleApp();
  EXPECT_TRUE(rows().empty());
  // The destructor runs teardown() on the container, so a live one has to take the place of the
  // disposed one.
  container = std::make_unique<platform::state::Container>();
  build();
}

// The badge counts calls, not events: a call with an unseen missed entry and an unheard message
// adds one. The answered call adds nothing.
TEST_F(HistoryTest, BadgeCountsEachCallOnceAndFollowsReadMarks) {
  start();
  auto a = missedCall();
  auto b = missedCall();
  auto answered = engine->incomingCall("acc-1", "sip:3@pbx");
  engine->connect(answered.id);
  engine->endCall(answered.id);
  settleApp();
  EXPECT_EQ(badge(), 2);

  // A's unheard message and its unseen entry count once; a message without
  // an entry counts too.
  container->notifier(testMessagesProvider).set({{a, false}, {"orphan", false}, {b, true}});
  EXPECT_EQ(badge(), 3);

  awaitTask(reads().markRead(a));
  EXPECT_EQ(marks->calls, (std::vector<std::string>{"markHeard(" + a + ")"}));
  // With a both read and heard, the orphan and b remain, which gives 2.
  container->notifier(testMessagesProvider).set({{a, true}, {"orphan", false}, {b, true}});
  EXPECT_EQ(badge(), 2);

  awaitTask(reads().markRead(b));  // b's message is heard: no markHeard
  EXPECT_EQ(marks->calls.size(), 1u);
  // Without messages only entries could count, and both a and b have been read by now.
  container->notifier(testMessagesProvider).set({});
  EXPECT_EQ(badge(), 0);
}

TEST_F(HistoryTest, MarkAllReadLeavesLaterCallsUnread) {
  start();
  missedCall();
  awaitTask(reads().markAllRead());
  EXPECT_EQ(marks->calls, (std::vector<std::string>{"markAllHeard"}));
  EXPECT_EQ(badge(), 0);
  ASSERT_TRUE(reads().state().readUntil);
  // Marking all as read sets a point in time, so an entry starting 1000 microseconds after it must
  // count as unread. It is added directly, because a call through the engine could not be given an
  // exact start.
  auto later = VelkiraDateTime::fromMicrosecondsSinceEpoch(
      reads().state().readUntil->microsecondsSinceEpoch() + 1000);
  awaitTask(history().add(CallLogEntry("late_1", "acc-1", CallDirection::incoming,
                                       CallOutcome::missed, "sip:9@pbx", "9", std::nullopt, later,
                                       0, std::nullopt, std::nullopt, later, later)));
  EXPECT_EQ(badge(), 1);
}

// Marks are kept by call id and need no entry in the history. Nothing marked everything as read,
// so readUntil stays empty.
TEST_F(HistoryTest, ReadMarksSurviveARestart) {
  start();
  awaitTask(reads().markRead("c1"));
  awaitTask(reads().markRead("c2"));
  settleApp();
  restart();
  start();
  EXPECT_EQ(reads().state().callIds, (std::set<std::string>{"c1", "c2"}));
  EXPECT_FALSE(reads().state().readUntil);
}

// A mark made while the load is running takes precedence over the stored set: "old" is not merged
// in, and only "new" is left.
TEST_F(HistoryTest, AMarkMadeBeforeTheLoadSurvivesIt) {
  start();
  awaitTask(reads().markRead("old"));
  settleApp();
  restart();
  auto& r = reads();  // load started, not finished
  awaitTask(r.markRead("new"));
  awaitTask(r.firstLoad());
  EXPECT_EQ(r.state().callIds, (std::set<std::string>{"new"}));
}

// The missed call is incoming and out-2 has an empty address, so neither qualifies, and the older
// out-1 is the answer. The calls are published already ended, which is enough to record them.
TEST_F(HistoryTest, LastOutgoingCallIsTheNewestOutgoingWithAUser) {
  start();
  EXPECT_FALSE(container->read(lastOutgoingCallProvider));
  auto outgoing = [&](std::string id, std::string uri) {
    SipCall c;
    c.id = std::move(id);
    c.accountId = "acc-1";
    c.direction = CallDirection::outgoing;
    c.state = CallState::ended;
    c.remoteUri = std::move(uri);
    c.startedAt = platform::now();
    engine->publish(c);
    settleApp();
  };
  outgoing("out-1", "sip:301@pbx");
  missedCall();
  outgoing("out-2", "");
  ASSERT_EQ(entries().size(), 3u);
  auto last = container->read(lastOutgoingCallProvider);
  ASSERT_TRUE(last);
  EXPECT_EQ(last->callId(), "out-1");
}

// The trigger makes the database refuse each insert. The entry must stay in the list for this run
// even though it could not be stored.
TEST_F(HistoryTest, FailedSaveIsLoggedAndTheEntryStays) {
  start();
  // Make the table unwritable.
  settleApp();
  StorageTestEnv::query(env.db("tavrin_app.db"),
                        "CREATE TRIGGER no_insert BEFORE INSERT ON call_log BEGIN "
                        "SELECT RAISE(ABORT, 'lleno'); END");
  DebugCapture debug;
  missedCall();
  EXPECT_EQ(entries().size(), 1u);
  bool logged = std::any_of(debug.lines.begin(), debug.lines.end(), [](const std::string& l) {
    return l.starts_with("[Tavrin History] No se pudo guardar: ");
  });
  EXPECT_TRUE(logged);
}

// The log line is compared as a whole, so both the code and the fixed Spanish message of the
// failure are covered for saving and for loading.
TEST_F(HistoryTest, StorageErrorsComeBackAsStorageFailuresInSpanish) {
  // What the database says ("lleno", an unknown direction) is the cause, not
  // the message the failure carries.
  const struct {
    const char* what;
    const char* prefix;
    const char* failure;
  } cases[] = {
      {"save", "[Tavrin History] No se pudo guardar: ",
       "StorageFailure(message: No se pudo guardar la llamada en el historial, code: null)"},
      {"load", "[Tavrin History] No se pudo leer el historial: ",
       "StorageFailure(message: No se pudieron leer las llamadas guardadas, code: null)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case needs a notifier that has not loaded yet; the load case plants its bad row before
    // start() creates it.
    restart();
    DebugCapture debug;
    if (std::string(c.what) == "save") {
      start();
      settleApp();
      StorageTestEnv::query(env.db("tavrin_app.db"),
                            "CREATE TRIGGER no_insert BEFORE INSERT ON call_log BEGIN "
                            "SELECT RAISE(ABORT, 'lleno'); END");
      missedCall();
      settleApp();
    } else {
      storeRow("bad_1", R"({"id":"bad_1","direction":"sideways"})");
      start();
    }
    // Other lines may be logged as well, so only those with the case's prefix are kept. Exactly
    // one means that the failure is reported once.
    std::vector<std::string> lines;
    for (const auto& l : debug.lines) {
      if (l.starts_with(c.prefix)) lines.push_back(l);
    }
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], std::string(c.prefix) + c.failure);
    if (std::string(c.what) == "save") {
      // Triggers and rows live in the database and outlast restart(), so each case removes its own
      // before the next.
      StorageTestEnv::query(env.db("tavrin_app.db"), "DROP TRIGGER no_insert");
    } else {
      StorageTestEnv::query(env.db("tavrin_app.db"), "DELETE FROM call_log");
    }
  }
}
