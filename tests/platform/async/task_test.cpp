#include "platform/async/task.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "platform/async/clock.h"
#include "platform/async/manual_clock.h"
#include "tests/support/error_capture.h"
#include "tests/support/run_loop.h"

using platform::Completer;
using platform::Task;
using testing_support::awaitTask;

namespace {

Task<int> setsThenWaits(int& seen, Completer<int> gate) {
  seen = 1;  // must be visible to the caller before it awaits anything
  int v = co_await gate.task();
  seen = 2;
  co_return v * 10;
}

Task<int> throwsAfterAwait(Completer<void> gate) {
  co_await gate.task();
  throw std::runtime_error("después de esperar");
}

Task<int> forwards(Task<int> inner) {
  int v = co_await std::move(inner);
  co_return v + 1;
}

Task<void> failsAtOnce() {
  throw std::runtime_error("falla");
  co_return;
}

Task<void> countsWake(Task<void> gate, int& wakes) {
  co_await gate;
  ++wakes;
}

struct Guard {
  bool* destroyed;
  ~Guard() { *destroyed = true; }
};

Task<void> waitsHolding(Task<void> gate, bool* resumed, bool* destroyed) {
  Guard g{destroyed};
  co_await std::move(gate);
  *resumed = true;
}

}  // namespace

TEST(Task, StartsEagerlyAndResumesWhenItsAwaitFinishes) {
  int seen = 0;
  Completer<int> gate;
  Task<int> t = setsThenWaits(seen, gate);
  EXPECT_EQ(seen, 1);
  EXPECT_FALSE(t.isDone());
  gate.complete(4);
  EXPECT_EQ(seen, 2);
  ASSERT_TRUE(t.isDone());
  EXPECT_EQ(t.result(), 40);
}

TEST(Task, AwaitingAFinishedTaskContinuesAtOnce) {
  Task<int> t = forwards(Task<int>::ready(41));
  ASSERT_TRUE(t.isDone());
  EXPECT_EQ(t.result(), 42);
}

TEST(Task, ExceptionThrownAfterAnAwaitReachesTheAwaitingCaller) {
  Completer<void> gate;
  Task<int> outer = forwards(throwsAfterAwait(gate));
  gate.complete();
  ASSERT_TRUE(outer.isFailed());
  EXPECT_THROW(outer.result(), std::runtime_error);
}

TEST(Task, DetachedFailureIsReportedOnceAndNeverTerminates) {
  testing_support::ErrorCapture capture;
  platform::detach(failsAtOnce());
  Completer<void> gate;
  platform::detach(throwsAfterAwait(gate));
  EXPECT_EQ(capture.errors.size(), 1u);
  gate.complete();
  ASSERT_EQ(capture.errors.size(), 2u);
  EXPECT_EQ(capture.errors[0], "falla");
  EXPECT_EQ(capture.errors[1], "después de esperar");
}

TEST(Task, AwaitedFailureIsNotReportedAsUnhandled) {
  testing_support::ErrorCapture capture;
  {
    Task<int> t = forwards(Task<int>::failed(std::make_exception_ptr(std::runtime_error("x"))));
    EXPECT_THROW(t.result(), std::runtime_error);
  }
  EXPECT_TRUE(capture.errors.empty());
}

TEST(Completer, OneCompletionWakesEveryWaiterOnce) {
  Completer<void> gate;
  int wakes = 0;
  Task<void> a = countsWake(gate.task(), wakes);
  Task<void> b = countsWake(gate.task(), wakes);
  Task<void> c = countsWake(gate.task(), wakes);
  EXPECT_EQ(wakes, 0);
  gate.complete();
  EXPECT_EQ(wakes, 3);
  EXPECT_THROW(gate.complete(), std::logic_error);
  EXPECT_EQ(wakes, 3);
}

TEST(Completer, AbandonedCompleterDestroysItsWaitersWithoutResuming) {
  bool resumed = false;
  bool destroyed = false;
  Task<void> t;
  {
    Completer<void> gate;
    t = waitsHolding(gate.task(), &resumed, &destroyed);
    EXPECT_FALSE(destroyed);
  }
  EXPECT_TRUE(destroyed);
  EXPECT_FALSE(resumed);
}

TEST(Delay, CompletesAfterTheGivenTimeOnTheManualClock) {
  platform::ManualClock clock;
  Task<void> d = platform::delay(100);
  clock.advance(99);
  EXPECT_FALSE(d.isDone());
  clock.advance(1);
  EXPECT_TRUE(d.isDone());
}

TEST(Delay, CompletesOnTheRealMainLoop) {
  Task<void> d = platform::delay(20);
  EXPECT_NO_THROW(awaitTask(d, 2000));
}

TEST(Timer, DestroyedOwnerMeansTheTimerNeverFires) {
  platform::ManualClock clock;
  int fired = 0;
  {
    struct Owner {
      platform::Timer timer;
    } owner;
    owner.timer = platform::Timer::once(50, [&] { ++fired; });
    clock.advance(10);
  }
  clock.advance(100);
  EXPECT_EQ(fired, 0);
}

TEST(Timer, PeriodicFiresEveryIntervalUntilCancelled) {
  platform::ManualClock clock;
  int fired = 0;
  platform::Timer t = platform::Timer::periodic(20, [&] { ++fired; });
  clock.advance(100);
  EXPECT_EQ(fired, 5);
  t.cancel();
  EXPECT_FALSE(t.active());
  clock.advance(100);
  EXPECT_EQ(fired, 5);
}

TEST(Timer, CallbackMayCancelItsOwnTimer) {
  platform::ManualClock clock;
  int fired = 0;
  platform::Timer t;
  t = platform::Timer::periodic(10, [&] {
    if (++fired == 2) t.cancel();
  });
  clock.advance(100);
  EXPECT_EQ(fired, 2);
}

TEST(Timer, RealTimerOwnerDestroyedBeforeItFires) {
  int fired = 0;
  { platform::Timer t = platform::Timer::once(10, [&] { ++fired; }); }
  testing_support::runFor(50);
  EXPECT_EQ(fired, 0);
}
