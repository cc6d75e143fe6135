// The screen pattern's helper without a display: watching calls back at once
// and on changes, a selected slice only when it changes, and nothing reaches
// the widget once its scope has ended (subscriptions, guarded callbacks,
// deferred work, async work holding the token).
#include "velkira/src/ui/widgets/velkira_element_scope.h"

#include <gtest/gtest.h>

#include "platform/async/main_context.h"
#include "platform/async/task.h"

namespace {

struct Counts {
  int lines = 0;
  int calls = 0;
  bool operator==(const Counts&) const = default;
};

const auto countsProvider = platform::state::makeStateProvider<Counts>("countsProvider", Counts{});

TEST(ElementScopeTest, WatchCallsAtOnceAndOnEveryChangeUntilTheScopeEnds) {
  platform::state::Container container;
  std::vector<int> seen;
  {
    VelkiraElementScope scope(container);
    scope.watch(countsProvider, [&](const Counts& c) { seen.push_back(c.lines); });
    container.notifier(countsProvider).set({2, 0});
    EXPECT_EQ(seen, (std::vector<int>{0, 2}));
  }
  container.notifier(countsProvider).set({3, 0});
  EXPECT_EQ(seen, (std::vector<int>{0, 2}));
}

TEST(ElementScopeTest, WatchSelectHearsOnlyTheSliceItShows) {
  platform::state::Container container;
  VelkiraElementScope scope(container);
  std::vector<int> calls;
  scope.watchSelect(countsProvider, &Counts::calls, [&](const int& c) { calls.push_back(c); });
  auto& counts = container.notifier(countsProvider);
  counts.set({5, 0});  // only the lines changed
  counts.set({5, 1});
  EXPECT_EQ(calls, (std::vector<int>{0, 1}));
}

TEST(ElementScopeTest, GuardedAndDeferredWorkSkipsAGoneWidget) {
  platform::state::Container container;
  int ran = 0;
  std::function<void()> guarded;
  {
    VelkiraElementScope scope(container);
    guarded = scope.guard([&] { ++ran; });
    guarded();
    scope.defer([&] { ++ran; });
  }
  guarded();
  platform::drainMicrotasks();
  EXPECT_EQ(ran, 1);
}

platform::Task<void> saveThenTouch(platform::Task<void> save, VelkiraAliveToken alive,
                                   int* touched) {
  co_await save;
  if (alive.expired()) co_return;  // the screen is gone
  ++*touched;
}

TEST(ElementScopeTest, AsyncWorkChecksTheTokenBeforeTouchingTheWidget) {
  platform::state::Container container;
  int touched = 0;
  platform::Completer<void> first, second;
  auto scope = std::make_unique<VelkiraElementScope>(container);
  auto stillShown = saveThenTouch(first.task(), scope->token(), &touched);
  first.complete();
  EXPECT_EQ(touched, 1);
  auto gone = saveThenTouch(second.task(), scope->token(), &touched);
  scope.reset();
  second.complete();
  EXPECT_TRUE(gone.isDone());
  EXPECT_EQ(touched, 1);
}

}  // namespace
