#include "platform/async/task.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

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

Task<int> valueAfter(Task<void> gate) {
  co_await gate;
  co_return 1;
}

Task<int> catchesCancelled(Task<int> inner, std::string& caught) {
  try {
    co_return co_await inner;
  } catch (const platform::Cancelled& e) {
    caught = e.what();
  }
  co_return -1;
}

Task<void> waitsThenFails(Task<void> gate) {
  co_await gate;
  throw std::runtime_error("falla tras esperar");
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

TEST(Completer, AbandonedCompleterEndsItsWaitersWithCancelled) {
  bool resumed = false;
  bool destroyed = false;
  std::string caught;
  Task<void> t;
  Task<int> outer;
  {
    Completer<void> gate;
    Completer<void> copy = gate;  // the last copy decides, not the first
    t = waitsHolding(gate.task(), &resumed, &destroyed);
    outer = catchesCancelled(forwards(valueAfter(gate.task())), caught);
    { Completer<void> gone = std::move(gate); }
    EXPECT_FALSE(t.isDone());
  }
  // The waiter resumed with co_await throwing: the code after it did not run,
  // its locals were released and its task, held here, ended.
  EXPECT_TRUE(destroyed);
  EXPECT_FALSE(resumed);
  ASSERT_TRUE(t.isDone());
  EXPECT_TRUE(t.isCancelled());
  EXPECT_THROW(t.result(), platform::Cancelled);
  // Through two awaits, to a catch that sees the type.
  ASSERT_TRUE(outer.isDone());
  EXPECT_EQ(outer.result(), -1);
  EXPECT_EQ(caught, "Operación cancelada");
}

TEST(Completer, CancelledTasksAreNeverReportedAsUnhandled) {
  testing_support::ErrorCapture capture;
  {
    Completer<void> gate;
    platform::detach(waitsThenFails(gate.task()));  // detached, waiting
    Task<int> dropped = valueAfter(gate.task());    // awaited by nobody
    Task<void> plain = gate.task();                 // the completer's own task
    plain.onDone([plain] { plain.result(); });      // a callback reading the result
  }
  {
    Completer<int> unused;  // never awaited, never completed
  }
  EXPECT_TRUE(capture.errors.empty()) << capture.errors.front();
  // A real failure of a detached task still is.
  Completer<void> gate;
  platform::detach(waitsThenFails(gate.task()));
  gate.complete();
  EXPECT_EQ(capture.errors, std::vector<std::string>{"falla tras esperar"});
}

TEST(Completer, CoroutineWaitingOnAStateNobodyCanCompleteEndsCancelled) {
  // A state nothing can complete any more (no completer, no coroutine) is the one
  // case where the waiter's frame is destroyed; its own task still ends.
  bool resumed = false;
  bool destroyed = false;
  Task<void> t;
  {
    Task<void> orphan(std::make_shared<platform::detail::TaskState<void>>());
    t = waitsHolding(orphan, &resumed, &destroyed);
  }
  EXPECT_TRUE(destroyed);
  EXPECT_FALSE(resumed);
  EXPECT_TRUE(t.isCancelled());
}

TEST(Delay, CompletesAfterTheGivenTimeOnTheManualClock) {
  platform::ManualClock clock;
  Task<void> d = platform::delay(100);
  clock.advance(99);
  EXPECT_FALSE(d.isDone());
  clock.advance(1);
  EXPECT_TRUE(d.isDone());
}

// A waiter that holds a timer of its own on the clock that drops it.
Task<void> pausesHoldingATimer(Task<void> pause, int* fired) {
  platform::Timer own = platform::Timer::once(1000, [fired] { ++*fired; });
  co_await pause;
  ++*fired;
}

TEST(Delay, TimerDroppedBeforeItFiresEndsItsWaitersCancelled) {
  int fired = 0;
  Task<void> cancelledByTimer;
  Task<void> cancelledByClock;
  {
    platform::ManualClock clock;
    platform::Timer pause;
    {
      Completer<void> done;
      pause = platform::Timer::once(50, [done]() mutable { done.complete(); });
      cancelledByTimer = pausesHoldingATimer(done.task(), &fired);
    }
    cancelledByClock = pausesHoldingATimer(platform::delay(50), &fired);
    EXPECT_EQ(clock.pendingTimers(), 4u);
    pause.cancel();  // its waiter cancels its own timer while the clock drops this one
    EXPECT_TRUE(cancelledByTimer.isCancelled());
    EXPECT_EQ(clock.pendingTimers(), 2u);
  }  // the clock goes with a delay pending, and the same happens inside its destructor
  EXPECT_TRUE(cancelledByClock.isCancelled());
  EXPECT_EQ(fired, 0);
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
  {
    platform::Timer t = platform::Timer::once(10, [&] { ++fired; });
  }
  testing_support::runFor(50);
  EXPECT_EQ(fired, 0);
}
