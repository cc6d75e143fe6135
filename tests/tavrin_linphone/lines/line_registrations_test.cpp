// The lines' registration states, the waits of the operations that own a
// line, and how the library's reports move both; no library involved.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/async/manual_clock.h"
#include "platform/async/subscription.h"
#include "platform/async/task.h"
#include "tavrin_linphone/src/line_registrations.h"

using tavrin::AccountRegistration;
using tavrin::LibraryRegistrationState;
using tavrin::LineRegistrations;
using tavrin::RegistrationState;
using tavrin::RegistrationWait;
using Kind = RegistrationWait::Outcome::Kind;

namespace {

std::function<std::optional<std::string>()> noText() {
  return [] { return std::nullopt; };
}

// One operation on a line as the engine runs one: it begins its wait, lets
// the caller do what it does meanwhile, then records how the wait ended.
struct Operation {
  std::optional<RegistrationWait::Outcome> outcome;
  bool resumed = false;
  platform::Task<void> task;
};

platform::Task<void> waitOn(LineRegistrations& lines, std::string id, RegistrationWait* wait,
                            Operation* op) {
  RegistrationWait::Outcome result = co_await lines.outcome(id, wait);
  op->resumed = true;
  op->outcome = result;
}

class LineRegistrationsTest : public testing::Test {
 protected:
  void start(Operation& op, const std::string& id, int timeoutMs = 1000) {
    RegistrationWait* wait = &lines.begin(id, timeoutMs);
    op.task = waitOn(lines, id, wait, &op);
  }
  // Delivers what is due now: decided waits and the change events.
  void settle() { clock.advance(0); }

  platform::ManualClock clock;
  LineRegistrations lines;
  std::vector<std::string> events;
  platform::Subscription subscription = lines.changes().listen(
      [this](const AccountRegistration& e) { events.push_back(e.toString()); });
};

TEST_F(LineRegistrationsTest, TheLibrarysReportsMoveTheStateAndAnswerTheWaitingOperation) {
  using L = LibraryRegistrationState;
  const auto registering = RegistrationState::registering();
  const auto registered = RegistrationState::registered();
  const auto unregistered = RegistrationState::unregistered();
  struct Case {
    const char* what;
    std::optional<RegistrationState> before;  // nothing: a line never seen
    bool waiting;
    L report;
    std::optional<std::string> failureText;
    std::optional<RegistrationState> published;  // nothing: no event
    RegistrationState after;
    std::optional<RegistrationState> answer;  // nothing: the wait stays open
  } cases[] = {
      {"a register's success", registering, true, L::ok, {}, registered, registered, registered},
      // The register publishes its failure itself, once it has cleaned up.
      {"a register's failure", registering, true, L::failed, "401 Unauthorized", std::nullopt,
       registering, RegistrationState::failed("401 Unauthorized")},
      {"a failure without words", registering, true, L::failed, std::nullopt, std::nullopt,
       registering, RegistrationState::failed("Error de registro")},
      {"a register ended without a state",
       registering,
       true,
       L::none,
       {},
       std::nullopt,
       registering,
       unregistered},
      {"progress answers nothing",
       std::nullopt,
       true,
       L::progress,
       {},
       registering,
       registering,
       std::nullopt},
      {"progress of a registered line",
       registered,
       false,
       L::progress,
       {},
       std::nullopt,
       registered,
       std::nullopt},
      {"a refresh", registered, false, L::refreshing, {}, std::nullopt, registered, std::nullopt},
      {"a refresh that succeeds again",
       registered,
       false,
       L::ok,
       {},
       std::nullopt,
       registered,
       std::nullopt},
      {"an un-registration's confirmation",
       registered,
       true,
       L::cleared,
       {},
       unregistered,
       unregistered,
       unregistered},
      // Not a register's own failure: the line was registered, so it shows at once.
      {"an un-registration refused", registered, true, L::failed, "403 Forbidden",
       RegistrationState::failed("403 Forbidden"), RegistrationState::failed("403 Forbidden"),
       RegistrationState::failed("403 Forbidden")},
      {"a refresh that fails", registered, false, L::failed, "408 Request Timeout",
       RegistrationState::failed("408 Request Timeout"),
       RegistrationState::failed("408 Request Timeout"), std::nullopt},
      {"a state the engine does not know",
       registered,
       false,
       static_cast<L>(42),
       {},
       unregistered,
       unregistered,
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LineRegistrations regs;
    std::vector<std::string> seen;
    platform::Subscription sub = regs.changes().listen(
        [&seen](const AccountRegistration& e) { seen.push_back(e.toString()); });
    if (c.before) regs.set("a", *c.before);
    Operation op;
    if (c.waiting) {
      RegistrationWait* wait = &regs.begin("a", 1000);
      op.task = waitOn(regs, "a", wait, &op);
    }
    settle();
    seen.clear();

    regs.report("a", c.report, [&] { return c.failureText; });
    settle();

    std::vector<std::string> expected;
    if (c.published) expected.push_back(AccountRegistration{"a", *c.published}.toString());
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(regs.of("a"), c.after);
    if (c.answer) {
      ASSERT_TRUE(op.outcome);
      EXPECT_EQ(op.outcome->kind, Kind::answered);
      EXPECT_EQ(op.outcome->state, *c.answer);
      EXPECT_FALSE(regs.waiting("a"));
    } else {
      EXPECT_FALSE(op.outcome);
    }
  }
}

TEST_F(LineRegistrationsTest, ANewerOperationTakesTheLineFromAWaitingRegister) {
  Operation older;
  start(older, "a");
  lines.report("a", LibraryRegistrationState::progress, noText());

  // A second register of the line: it says why the first one must give way.
  lines.supersede("a", "Registro reemplazado");
  Operation newer;
  start(newer, "a");
  settle();

  ASSERT_TRUE(older.outcome);
  EXPECT_EQ(older.outcome->kind, Kind::superseded);
  EXPECT_EQ(older.outcome->reason, "Registro reemplazado");
  EXPECT_FALSE(newer.outcome);
  EXPECT_TRUE(lines.waiting("a"));

  // The registrar's answer now goes to the newer operation only.
  lines.report("a", LibraryRegistrationState::ok, noText());
  settle();
  ASSERT_TRUE(newer.outcome);
  EXPECT_EQ(newer.outcome->kind, Kind::answered);
  EXPECT_EQ(newer.outcome->state, RegistrationState::registered());
  EXPECT_FALSE(lines.waiting("a"));
}

TEST_F(LineRegistrationsTest, AnAnswerDecidedButNotDeliveredGivesWayToANewerOperation) {
  Operation older;
  start(older, "a");
  // The answer is recorded inside the library's callback and delivered after
  // the current step; a newer operation arriving in that same step wins.
  lines.report("a", LibraryRegistrationState::ok, noText());
  lines.supersede("a", "Registro cancelado");
  settle();

  ASSERT_TRUE(older.outcome);
  EXPECT_EQ(older.outcome->kind, Kind::superseded);
  EXPECT_EQ(older.outcome->reason, "Registro cancelado");
}

TEST_F(LineRegistrationsTest, WaitsOnDifferentLinesAreIndependent) {
  Operation a;
  Operation b;
  start(a, "a");
  start(b, "b");
  lines.supersede("a", "Registro cancelado");
  lines.report("b", LibraryRegistrationState::ok, noText());
  settle();

  ASSERT_TRUE(a.outcome);
  EXPECT_EQ(a.outcome->kind, Kind::superseded);
  ASSERT_TRUE(b.outcome);
  EXPECT_EQ(b.outcome->kind, Kind::answered);
  EXPECT_EQ(lines.of("b"), RegistrationState::registered());
}

TEST_F(LineRegistrationsTest, ARegistrarThatNeverAnswersRunsTheWaitOutOfTime) {
  Operation op;
  start(op, "a", 1500);
  clock.advance(1499);
  EXPECT_FALSE(op.outcome);
  clock.advance(1);
  ASSERT_TRUE(op.outcome);
  EXPECT_EQ(op.outcome->kind, Kind::timedOut);
  EXPECT_FALSE(lines.waiting("a"));

  // A late answer finds no wait and only moves the state.
  lines.set("a", RegistrationState::registering());
  lines.report("a", LibraryRegistrationState::ok, noText());
  EXPECT_EQ(lines.of("a"), RegistrationState::registered());
}

TEST_F(LineRegistrationsTest, DestroyingTheRegistrationsNeverResumesAWaitingOperation) {
  Operation op;
  auto owned = std::make_unique<LineRegistrations>();
  {
    RegistrationWait* wait = &owned->begin("a", 1000);
    op.task = waitOn(*owned, "a", wait, &op);
  }
  Operation superseded;
  {
    RegistrationWait* wait = &owned->begin("b", 1000);
    superseded.task = waitOn(*owned, "b", wait, &superseded);
  }
  owned->report("a", LibraryRegistrationState::ok, noText());
  owned->supersede("b", "Registro cancelado");
  owned.reset();
  settle();
  clock.advance(2000);

  EXPECT_FALSE(op.resumed);
  EXPECT_FALSE(superseded.resumed);
}

TEST_F(LineRegistrationsTest,
       StatesArePublishedOnlyWhenTheyChangeAndAForgottenLineEndsUnregistered) {
  lines.set("a", RegistrationState::registering());
  lines.set("a", RegistrationState::registering());
  lines.set("b", RegistrationState::registered());
  lines.set("a", RegistrationState::registered());
  lines.forget("a");
  lines.forget("never-seen");
  settle();

  const std::vector<std::string> expected = {
      "AccountRegistration(a, registering)",
      "AccountRegistration(b, registered)",
      "AccountRegistration(a, registered)",
      "AccountRegistration(a, unregistered)",
  };
  EXPECT_EQ(events, expected);
  EXPECT_EQ(lines.all().size(), 1u);
  EXPECT_EQ(lines.all().begin()->first, "b");
  EXPECT_EQ(lines.of("a"), RegistrationState::unregistered());

  // After close nothing more is published.
  lines.close();
  lines.set("b", RegistrationState::unregistered());
  settle();
  EXPECT_EQ(events.size(), expected.size());
}

}  // namespace
