/*
 * Checks what happens between a request to quit and the moment the program may go: the engine's
 * disposal is started, waited for up to a limit, and its failure kept quiet. The first test calls
 * prepareAppExit directly, with a fake engine whose disposal can be held back and a clock moved by
 * hand. The others put engines in containers and go through AppBinding, whose handler is shared by
 * the whole process, so they end with it cleared.
 */
#include "src/features/shell/presentation/app_exit.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/async/main_context.h"
#include "platform/async/manual_clock.h"
#include "platform/view/app_binding.h"
#include "tests/support/app_container.h"
#include "tests/support/error_capture.h"
#include "tests/support/fake_sip_engine.h"

namespace tavrin {
namespace {

using testing_support::FakeSipEngine;

// How the engine's disposal ends, and when the exit may go on (ms on the
// manual clock after the request; -1: not before 4 s).
struct Case {
  const char* name;
  enum { completes, fails, never } disposal;
  int completeAfterMs;
  int readyAfterMs;
};

TEST(AppExit, WaitsForTheEngineAtMostFourSecondsAndIgnoresItsErrors) {
  const Case cases[] = {
      {"disposed at once", Case::completes, 0, 0},
      {"disposed after 1.5 s", Case::completes, 1500, 1500},
      {"disposal fails", Case::fails, 200, 200},
      {"disposal never ends", Case::never, 0, kAppExitWaitMs},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform::ManualClock clock;
    testing_support::ErrorCapture errors;
    auto engine = std::make_shared<FakeSipEngine>();
    std::optional<platform::Completer<void>> pause;
    // The pause has to be in place before prepareAppExit starts the disposal. The first case sets
    // none, and release() then does nothing.
    if (c.disposal != Case::completes || c.completeAfterMs > 0)
      pause = engine->pauseNext("dispose");

    auto exit = prepareAppExit(engine);
    auto release = [&] {
      if (!pause) return;
      if (c.disposal == Case::fails) {
        pause->completeError(std::make_exception_ptr(std::runtime_error("kaput")));
      } else if (c.disposal == Case::completes) {
        pause->complete();
      }
    };
    int elapsed = 0;
    // The time is checked before each step: a disposal released at 1500 ends the loop there, with
    // elapsed still 1500. The extra 100 lets the round at the limit itself run, and stops the loop
    // if the exit never comes.
    while (!exit.isDone() && elapsed < kAppExitWaitMs + 100) {
      if (elapsed == c.completeAfterMs) release();
      platform::drainMicrotasks();
      if (exit.isDone()) break;
      clock.advance(100);
      elapsed += 100;
    }
    EXPECT_TRUE(exit.isDone());
    EXPECT_EQ(elapsed, c.readyAfterMs);
    EXPECT_EQ(engine->commandsOf("dispose").size(), 1u);
    // The message is evaluated on failure alone, so front() is not called on an empty list.
    EXPECT_TRUE(errors.errors.empty()) << errors.errors.front();
  }
}

TEST(AppExit, TheViewsExitRequestDisposesOfTheContainersEngine) {
  platform::ManualClock clock;
  platform::state::Container container;
  auto engine = std::make_shared<FakeSipEngine>();
  testing_support::useEngine(container, engine);
  auto listener = handleAppExitWith(container);
  auto exit = platform::AppBinding::handleExitRequest();
  platform::drainMicrotasks();
  EXPECT_TRUE(exit.isDone());
  EXPECT_TRUE(engine->disposed());
  platform::AppBinding::setExitRequestHandler({});
}

// A listener's end lets go of the exit request, which must no longer reach a
// container that may be gone; the end of an older listener leaves a newer
// one's handler alone.
TEST(AppExit, AListenersEndReleasesTheExitRequestButNotANewerListeners) {
  platform::ManualClock clock;
  platform::state::Container first;
  platform::state::Container second;
  auto firstEngine = std::make_shared<FakeSipEngine>();
  auto secondEngine = std::make_shared<FakeSipEngine>();
  testing_support::useEngine(first, firstEngine);
  testing_support::useEngine(second, secondEngine);

  auto older = handleAppExitWith(first);
  auto newer = handleAppExitWith(second);
  // The older listener ends after the newer one took over, which is the order that could wrongly
  // clear the newer handler.
  older.reset();
  auto exit = platform::AppBinding::handleExitRequest();
  platform::drainMicrotasks();
  EXPECT_TRUE(exit.isDone());
  EXPECT_TRUE(secondEngine->disposed()) << "the newer listener still answers";
  EXPECT_FALSE(firstEngine->disposed());

  newer.reset();
  auto secondExit = platform::AppBinding::handleExitRequest();
  platform::drainMicrotasks();
  EXPECT_TRUE(secondExit.isDone()) << "no handler: the exit goes on at once";
  // The count is still 1, so the second request did not reach the engine.
  EXPECT_EQ(secondEngine->commandsOf("dispose").size(), 1u);
}

}  // namespace
}  // namespace tavrin
