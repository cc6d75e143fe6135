/*
 * Checks that microtasks wait for the running code to return, keep their order, and all run before
 * an ordinary posted event.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/async/main_context.h"
#include <glib.h>

TEST(Microtasks, RunAfterTheCurrentStepInOrderIncludingOnesTheyAdd) {
  std::vector<int> order;
  platform::scheduleMicrotask([&] {
    order.push_back(1);
    // Added while 1 runs, it goes behind 2, which was already queued.
    platform::scheduleMicrotask([&] { order.push_back(3); });
  });
  platform::scheduleMicrotask([&] { order.push_back(2); });
  EXPECT_TRUE(order.empty());
  // The high-priority source runs before an event already pending at default priority.
  bool eventRan = false;
  platform::postToMain([&] {
    eventRan = true;
    order.push_back(4);
  });
  // Each turn may block for a source; the limit of 100 keeps a lost event from looping for ever.
  for (int i = 0; i < 100 && !eventRan; ++i) g_main_context_iteration(nullptr, TRUE);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4}));
}
