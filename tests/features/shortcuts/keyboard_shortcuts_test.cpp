#include <gtest/gtest.h>

#include "src/features/shortcuts/data/keyboard_shortcuts_repository.h"
#include "tests/support/run_loop.h"
#include "tests/velkira/storage/storage_test_env.h"
#include "velkira/src/storage/velkira_storage.h"

using namespace tavrin;
using testing_support::awaitTask;
using testing_support::StorageTestEnv;

namespace {

// What the holder of the next run shows for a stored value (none: nothing stored).
KeyboardShortcutsConfig loadedFrom(StorageTestEnv& env, const std::optional<std::string>& stored) {
  if (stored)
    awaitTask(VelkiraStorage::setJson(kKeyboardShortcutsKey, VelkiraJson::parse(*stored)));
  env.restart();
  auto notifier = KeyboardShortcutsNotifier::create();
  StorageTestEnv::settle();
  return notifier->state();
}

}  // namespace

TEST(KeyboardShortcuts, StoredSwitchesAreReadWholeOrNotAtAll) {
  const struct {
    const char* name;
    std::optional<std::string> stored;
    KeyboardShortcutsConfig expected;
  } cases[] = {
      {"nothing stored", std::nullopt, {}},
      {"one switch off", R"({"answerWithEnter":false})", {.answerWithEnter = false}},
      {"null is on",
       R"({"hangupWithEscape":null,"navigationShortcuts":false})",
       {.navigationShortcuts = false}},
      {"a wrong type refuses the whole object",
       R"({"answerWithEnter":false,"navigationShortcuts":"no"})",
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StorageTestEnv env;
    EXPECT_EQ(loadedFrom(env, c.stored), c.expected);
  }
}

TEST(KeyboardShortcuts, SettersStoreTheWholeObjectAndResetTurnsAllOn) {
  StorageTestEnv env;
  auto notifier = KeyboardShortcutsNotifier::create();
  StorageTestEnv::settle();
  auto write = notifier->setToggleMuteWithShortcut(false);
  EXPECT_FALSE(notifier->state().toggleMuteWithShortcut) << "changed before the write ends";
  awaitTask(write);
  awaitTask(notifier->setDialerDirectTyping(false));
  EXPECT_EQ(awaitTask(VelkiraStorage::getJson(kKeyboardShortcutsKey))->dump(),
            R"({"dialerDirectTyping":false,"answerWithEnter":true,"hangupWithEscape":true,)"
            R"("toggleMuteWithShortcut":false,"navigationShortcuts":true})");
  awaitTask(notifier->resetDefaults());
  EXPECT_EQ(notifier->state(), KeyboardShortcutsConfig{});
  EXPECT_EQ(*awaitTask(VelkiraStorage::getJson(kKeyboardShortcutsKey)),
            KeyboardShortcutsConfig{}.toJson());
}

// A switch changed in the first moments of a run keeps the operator's value,
// and the switches stored earlier are not lost by the write it makes.
TEST(KeyboardShortcuts, AChangeMadeBeforeTheLoadEndsIsMergedWithTheStoredOnes) {
  StorageTestEnv env;
  awaitTask(VelkiraStorage::setJson(kKeyboardShortcutsKey,
                                    VelkiraJson::parse(R"({"answerWithEnter":false})")));
  env.restart();
  auto notifier = KeyboardShortcutsNotifier::create();
  auto write = notifier->setNavigationShortcuts(false);  // before the stored value arrives
  StorageTestEnv::settle();
  awaitTask(write);
  const KeyboardShortcutsConfig both{.answerWithEnter = false, .navigationShortcuts = false};
  EXPECT_EQ(notifier->state(), both);
  StorageTestEnv::settle();
  EXPECT_EQ(*awaitTask(VelkiraStorage::getJson(kKeyboardShortcutsKey)), both.toJson());
}
