#include "src/features/lines/presentation/show_details_notifier.h"

#include <gtest/gtest.h>

#include "platform/state/container.h"
#include "tests/support/run_loop.h"
#include "tests/velkira/storage/storage_test_env.h"
#include "velkira/src/storage/velkira_storage.h"

using namespace tavrin;
using testing_support::awaitTask;
using testing_support::StorageTestEnv;

TEST(ShowDetailsNotifier, TwoSwitchesEachUnderItsOwnKeyAsABareBoolean) {
  StorageTestEnv env;
  {
    platform::state::Container container;
    auto& lines = container.notifier(showLineDetailsProvider);
    auto& history = container.notifier(showHistoryDetailsProvider);
    StorageTestEnv::settle();
    EXPECT_FALSE(lines.state());
    lines.toggle();
    EXPECT_TRUE(lines.state());  // at once, before the write
    EXPECT_FALSE(history.state());
    StorageTestEnv::settle();
    EXPECT_EQ(awaitTask(VelkiraStorage::get<bool>(kShowLineDetailsKey)), true);
    EXPECT_EQ(awaitTask(VelkiraStorage::get<bool>(kShowHistoryDetailsKey)), std::nullopt);
    // Not a JSON object.
    EXPECT_EQ(awaitTask(VelkiraStorage::getJson(kShowLineDetailsKey)), std::nullopt);
    container.dispose();
  }

  // The next run reads both back.
  env.restart();
  awaitTask(VelkiraStorage::set(kShowHistoryDetailsKey, true));
  awaitTask(VelkiraStorage::set(kShowLineDetailsKey, false));
  env.restart();
  platform::state::Container container;
  const bool& history = container.read(showHistoryDetailsProvider);
  ASSERT_TRUE(testing_support::runUntil([&] { return history; }));
  EXPECT_FALSE(container.read(showLineDetailsProvider));
  container.dispose();
}

TEST(ShowDetailsNotifier, AValueThatIsNotABooleanLeavesFalse) {
  StorageTestEnv env;
  awaitTask(VelkiraStorage::set(kShowLineDetailsKey, std::string("true")));
  env.restart();
  auto details = ShowDetailsNotifier::create(kShowLineDetailsKey);
  StorageTestEnv::settle();
  EXPECT_FALSE(details->state());
}
