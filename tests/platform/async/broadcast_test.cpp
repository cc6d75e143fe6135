/*
 * Checks when and to whom a Broadcast delivers. The tests subscribe, call add, and look at the
 * results before and after drainMicrotasks, because add only queues the event and the drain runs
 * the listeners. Subscriptions are kept in named locals, as destroying one ends its delivery. The
 * later tests cover closing, listeners that add or throw, and the task that firstWhere returns.
 */
#include "platform/async/broadcast.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/async/main_context.h"
#include "tests/support/error_capture.h"

using platform::Broadcast;
using platform::Subscription;

TEST(Broadcast, DeliversLaterInOrderToListenersInSubscriptionOrder) {
  Broadcast<int> b;
  std::vector<std::string> seen;
  Subscription first =
      b.stream().listen([&](const int& v) { seen.push_back("a" + std::to_string(v)); });
  Subscription second =
      b.stream().listen([&](const int& v) { seen.push_back("b" + std::to_string(v)); });
  b.add(1);
  b.add(2);
  EXPECT_TRUE(seen.empty()) << "delivery must not happen inside add";
  platform::drainMicrotasks();
  // One event reaches both listeners before the next begins: a1 b1 a2 b2, not a1 a2 b1 b2.
  EXPECT_EQ(seen, (std::vector<std::string>{"a1", "b1", "a2", "b2"}));
}

TEST(Broadcast, SkipsASubscriptionCancelledBeforeDelivery) {
  Broadcast<int> b;
  std::vector<int> kept, dropped;
  Subscription keep = b.stream().listen([&](const int& v) { kept.push_back(v); });
  Subscription drop = b.stream().listen([&](const int& v) { dropped.push_back(v); });
  b.add(7);
  // The 7 is already queued here, so whether a subscription is still active has to be looked at on
  // delivery, not only in add.
  drop.cancel();
  platform::drainMicrotasks();
  EXPECT_EQ(kept, std::vector<int>{7});
  EXPECT_TRUE(dropped.empty());
}

TEST(Broadcast, DestroyedSubscriptionStopsDelivery) {
  Broadcast<int> b;
  int count = 0;
  {
    // The subscription ends with this block while its event is still queued; the drain comes after
    // it and must not call the listener.
    Subscription s = b.stream().listen([&](const int&) { ++count; });
    b.add(1);
  }
  platform::drainMicrotasks();
  EXPECT_EQ(count, 0);
}

TEST(Broadcast, ListenerAddedAfterAnEventDoesNotReceiveIt) {
  Broadcast<int> b;
  std::vector<int> late;
  b.add(1);
  // Subscribed while 1 is queued but not delivered: who receives an event is settled at add, so
  // only 2 arrives.
  Subscription s = b.stream().listen([&](const int& v) { late.push_back(v); });
  b.add(2);
  platform::drainMicrotasks();
  EXPECT_EQ(late, std::vector<int>{2});
}

TEST(Broadcast, CloseEndsListenersAfterPendingEventsAndLateListenersAtOnce) {
  Broadcast<int> b;
  std::vector<std::string> seen;
  Subscription s = b.stream().listen([&](const int& v) { seen.push_back(std::to_string(v)); },
                                     [&] { seen.push_back("fin"); });
  b.add(1);
  b.close();
  EXPECT_TRUE(seen.empty());
  platform::drainMicrotasks();
  // The end takes its place in the queue behind 1, so closing loses no event added earlier.
  EXPECT_EQ(seen, (std::vector<std::string>{"1", "fin"}));

  bool lateEnded = false;
  Subscription late = b.stream().listen([](const int&) {}, [&] { lateEnded = true; });
  // No drain is needed here: on a closed broadcast, listen calls the end callback before it
  // returns.
  EXPECT_TRUE(lateEnded);
  EXPECT_FALSE(late.active());
  EXPECT_THROW(b.add(2), std::logic_error);
}

TEST(Broadcast, EventAddedByAListenerComesAfterTheCurrentOne) {
  Broadcast<int> b;
  std::vector<std::string> seen;
  Subscription first = b.stream().listen([&](const int& v) {
    seen.push_back("a" + std::to_string(v));
    // Adding from inside a delivery queues 2 behind the event in progress, so the second listener
    // hears 1 before anyone hears 2.
    if (v == 1) b.add(2);
  });
  Subscription second =
      b.stream().listen([&](const int& v) { seen.push_back("b" + std::to_string(v)); });
  b.add(1);
  platform::drainMicrotasks();
  EXPECT_EQ(seen, (std::vector<std::string>{"a1", "b1", "a2", "b2"}));
}

TEST(Broadcast, AThrowingListenerIsReportedAndOthersStillHear) {
  // Must be alive during the drain, which is when the listener throws and the error is reported.
  testing_support::ErrorCapture capture;
  Broadcast<int> b;
  int heard = 0;
  Subscription bad = b.stream().listen([](const int&) { throw std::runtime_error("oyente roto"); });
  Subscription good = b.stream().listen([&](const int&) { ++heard; });
  b.add(1);
  platform::drainMicrotasks();
  EXPECT_EQ(heard, 1);
  ASSERT_EQ(capture.errors.size(), 1u);
  EXPECT_EQ(capture.errors[0], "oyente roto");
}

TEST(Broadcast, FirstWhereCompletesWithTheFirstMatchOrFailsAtTheEnd) {
  Broadcast<int> b;
  // 1 does not match, 4 completes the task, and 6 matches too but comes too late to change the
  // result.
  auto even = b.stream().firstWhere([](const int& v) { return v % 2 == 0; });
  b.add(1);
  b.add(4);
  b.add(6);
  platform::drainMicrotasks();
  ASSERT_TRUE(even.isDone());
  EXPECT_EQ(even.result(), 4);

  auto never = b.stream().firstWhere([](const int& v) { return v > 100; });
  b.close();
  platform::drainMicrotasks();
  ASSERT_TRUE(never.isFailed());
  EXPECT_THROW(never.result(), std::runtime_error);

  auto late = b.stream().firstWhere([](const int&) { return true; });
  ASSERT_TRUE(late.isFailed()) << "after close it ends at once";
  EXPECT_THROW(late.result(), std::runtime_error);
}

TEST(Broadcast, FirstWhereOnABroadcastDroppedWithoutClosingEndsCancelled) {
  // Declared outside the block so that the task outlives the broadcast it waits on.
  platform::Task<int> pending;
  {
    Broadcast<int> b;
    pending = b.stream().firstWhere([](const int& v) { return v > 100; });
    b.add(1);
    platform::drainMicrotasks();
    EXPECT_FALSE(pending.isDone());
  }
  ASSERT_TRUE(pending.isDone());
  // Being dropped ends the wait with Cancelled, while close() without a match gives the
  // std::runtime_error expected in the test above.
  EXPECT_THROW(pending.result(), platform::Cancelled);
}
