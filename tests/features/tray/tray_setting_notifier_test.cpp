// The two window-behaviour switches: their defaults, what a stored value
// gives at the next start, and that a change is kept whole.
#include <gtest/gtest.h>

#include "src/features/tray/data/tray_setting_notifier.h"
#include "tests/support/run_loop.h"
#include "tests/velkira/storage/storage_test_env.h"
#include "velkira/src/storage/velkira_storage.h"

namespace tavrin {
namespace {

using testing_support::awaitTask;
using testing_support::StorageTestEnv;

// Every case writes its row to a fresh store, restarts and only then builds the notifier, so the
// value can come only from storage or from the initial one.
TEST(TraySettingNotifier, StoredValueReplacesTheDefaultOnlyWhenItIsABool) {
  const struct {
    const char* key;
    bool initial;
    // nullopt means that nothing is written at all, which is a different case from the row that
    // stores a JSON null under "enabled".
    std::optional<const char*> stored;
    bool expected;
  } cases[] = {
      {kCloseToTrayKey, true, std::nullopt, true},
      {kMinimizeToTrayKey, false, std::nullopt, false},
      {kCloseToTrayKey, true, R"({"enabled":false})", false},
      {kMinimizeToTrayKey, false, R"({"enabled":true})", true},
      {kCloseToTrayKey, true, R"({"enabled":"no"})", true},
      {kCloseToTrayKey, true, R"({"enabled":null})", true},
      {kCloseToTrayKey, true, R"({"on":false})", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored.value_or("nothing"));
    StorageTestEnv env;
    if (c.stored) awaitTask(VelkiraStorage::setJson(c.key, VelkiraJson::parse(*c.stored)));
    env.restart();
    auto notifier = TraySettingNotifier::create(c.key, c.initial);
    // Lets the start-up read finish; checked sooner, state() could still be the initial value
    // whatever was stored.
    StorageTestEnv::settle();
    EXPECT_EQ(notifier->state(), c.expected);
  }
}

TEST(TraySettingNotifier, SetChangesAtOnceAndIsReadAtTheNextStart) {
  StorageTestEnv env;
  auto notifier = TraySettingNotifier::create(kCloseToTrayKey, true);
  StorageTestEnv::settle();
  auto write = notifier->set(false);
  // Checked before the write is awaited: a listener sees the new value without waiting for
  // storage.
  EXPECT_FALSE(notifier->state());
  awaitTask(write);
  EXPECT_EQ(awaitTask(VelkiraStorage::getJson(kCloseToTrayKey))->dump(), R"({"enabled":false})");
  env.restart();
  // The initial value is true again, so the false read below can only have come from the stored
  // object.
  auto next = TraySettingNotifier::create(kCloseToTrayKey, true);
  StorageTestEnv::settle();
  EXPECT_FALSE(next->state());
}

}  // namespace
}  // namespace tavrin
