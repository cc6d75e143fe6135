// Work run beside the main loop: its value or its exception comes back to the
// main thread through the task, and the loop turns while the work runs.
#include "platform/async/background.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>

#include "tests/support/run_loop.h"

namespace {

TEST(RunInBackground, TheValueOrTheErrorReturnsToTheMainThreadWhileTheLoopTurns) {
  const std::thread::id main = std::this_thread::get_id();
  std::atomic<bool> release{false};
  std::thread::id ranOn;
  auto task = platform::runInBackground<std::string>([&] {
    ranOn = std::this_thread::get_id();
    while (!release) std::this_thread::yield();
    return std::string("listo");
  });
  // The loop turns (a posted call runs) while the work waits to be let go.
  bool ticked = false;
  platform::postToMain([&] { ticked = true; });
  ASSERT_TRUE(testing_support::runUntil([&] { return ticked; }, 2000));
  EXPECT_FALSE(task.isDone());
  release = true;
  EXPECT_EQ(testing_support::awaitTask(task), "listo");
  EXPECT_NE(ranOn, main) << "the work ran on a thread of its own";

  auto failing = platform::runInBackground<int>([]() -> int { throw std::runtime_error("roto"); });
  try {
    testing_support::awaitTask(failing);
    ADD_FAILURE() << "the work's exception reaches whoever awaits it";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "roto");
  }
}

}  // namespace
