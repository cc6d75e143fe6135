/*
 * Checks how the guest sign-in driver restores its user from storage, and how the user and
 * provider values it relies on are read and written. The driver tests follow one path: JSON is
 * stored under the driver's key, the storage environment is restarted, and a new driver is
 * initialised and asked for its current user. Missing or unreadable details fall back to defaults,
 * while a wrongly typed field means no user at all. The value tests at the end need no storage.
 */
#include "velkira/src/auth/drivers/local_guest_auth_driver.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/async/manual_clock.h"
#include "tests/support/error_capture.h"
#include "tests/support/run_loop.h"
#include "tests/velkira/storage/storage_test_env.h"
#include "velkira/src/auth/velkira_auth_provider.h"
#include "velkira/src/auth/velkira_user.h"

using testing_support::awaitTask;
using testing_support::StorageTestEnv;

namespace {

// Restores the user stored as an earlier run left it (the JSON text encoded once
// more, as setJson stores it), in a new run.
std::optional<VelkiraUser> restoredFrom(StorageTestEnv& env, const VelkiraJson& stored) {
  // Awaited before the restart, so the new run finds the value already written.
  awaitTask(VelkiraStorage::setJson(LocalGuestAuthDriver::kCurrentUserKey, stored));
  env.restart();
  // Created after the restart, so the user can only come from storage. It is returned by value
  // because the driver ends with this function.
  LocalGuestAuthDriver driver;
  awaitTask(driver.init());
  return driver.currentUser();
}

}  // namespace

TEST(LocalGuestAuthDriver, NoStoredUserGivesNoUser) {
  StorageTestEnv env;
  LocalGuestAuthDriver driver;
  awaitTask(driver.init());
  EXPECT_FALSE(driver.currentUser().has_value());
}

TEST(LocalGuestAuthDriver, RestoresTheStoredUserWithItsDefaults) {
  StorageTestEnv env;
  // Holds the time still, so the creation time filled in during the restore equals the now() read
  // afterwards. With a running clock that comparison could fail.
  platform::ManualClock clock;
  const auto user =
      restoredFrom(env, {{"id", "u1"}, {"provider", " Google "}, {"createdAt", "ayer"}});
  ASSERT_TRUE(user.has_value());
  EXPECT_EQ(user->id(), "u1");
  EXPECT_EQ(user->displayName(), "Usuario");
  EXPECT_EQ(user->provider(), VelkiraAuthProvider::google);
  EXPECT_FALSE(user->isAnonymous());
  EXPECT_EQ(user->metadata(), VelkiraJson::object());
  EXPECT_EQ(user->createdAt(), VelkiraDateTime::now()) << "a text that is not a date: now";
  EXPECT_FALSE(user->createdAt().isUtc());
  EXPECT_EQ(user->lastSignInAt(), std::nullopt);
}

TEST(LocalGuestAuthDriver, AnIllTypedStoredUserGivesNoUserAndNoError) {
  StorageTestEnv env;
  testing_support::ErrorCapture errors;
  // One fault per row: the second has no id, the others have a value of the wrong type. A numeric
  // createdAt rejects the user, whereas text that isn't a date, such as "ayer", is replaced by the
  // current time.
  const std::vector<VelkiraJson> stored = {
      {{"id", 42}},
      {{"displayName", "sin id"}},
      {{"id", "u"}, {"email", 7}},
      {{"id", "u"}, {"isAnonymous", "yes"}},
      {{"id", "u"}, {"createdAt", 1700000000}},
  };
  for (const auto& json : stored) {
    EXPECT_FALSE(restoredFrom(env, json).has_value()) << json.dump();
  }
  // Errors are looked at once, after all rows, so a failure here doesn't tell which row raised it.
  StorageTestEnv::settle();
  EXPECT_TRUE(errors.errors.empty());
}

TEST(VelkiraAuthProvider, ReadsTrimmedNamesInAnyCaseAndFallsBackToGuest) {
  // Absent, empty and unknown names all give guest, so "facebook" is no error. Case and
  // surrounding whitespace, tabs and newlines included, are ignored.
  const std::vector<std::pair<std::optional<std::string>, VelkiraAuthProvider>> cases = {
      {std::nullopt, VelkiraAuthProvider::guest}, {"google", VelkiraAuthProvider::google},
      {" Google ", VelkiraAuthProvider::google},  {"SUPABASE", VelkiraAuthProvider::supabase},
      {"\temail\n", VelkiraAuthProvider::email},  {"facebook", VelkiraAuthProvider::guest},
      {"", VelkiraAuthProvider::guest},
  };
  for (const auto& [text, provider] : cases) {
    EXPECT_EQ(velkiraAuthProviderFromString(text), provider) << text.value_or("(none)");
  }
  EXPECT_EQ(toString(VelkiraAuthProvider::apple), "VelkiraAuthProvider.apple");
}

TEST(VelkiraUser, WritesItsNineKeysInOrderAndReadsThemBack) {
  // The last three digits are zero, so the three decimals in the expected text hold the whole
  // instant and the value read back can compare equal. The true flag makes it UTC, hence the Z.
  const auto created = VelkiraDateTime::fromMicrosecondsSinceEpoch(1772719629045000, true);
  const VelkiraUser user("u1", "op@example.com", "Operadora", std::nullopt,
                         VelkiraAuthProvider::email, true, {{"k", 1}}, created, std::nullopt);
  const VelkiraJson json = user.toJson();
  std::vector<std::string> keys;
  // The expected order isn't alphabetical, so this also relies on VelkiraJson iterating its keys
  // in the order they were inserted.
  for (const auto& item : json.items()) keys.push_back(item.key());
  EXPECT_EQ(keys,
            (std::vector<std::string>{"id", "email", "displayName", "photoUrl", "provider",
                                      "isAnonymous", "metadata", "createdAt", "lastSignInAt"}));
  EXPECT_EQ(json["provider"], "email");
  EXPECT_EQ(json["createdAt"], "2026-03-05T14:07:09.045Z");
  EXPECT_TRUE(json["photoUrl"].is_null());
  EXPECT_TRUE(json["lastSignInAt"].is_null());
  EXPECT_EQ(VelkiraUser::fromJson(json), user);

  // Metadata is the lenient field: a value of the wrong type becomes an empty object, where a
  // numeric email makes the driver drop the user.
  VelkiraJson noMetadata = json;
  noMetadata["metadata"] = "not a map";
  EXPECT_EQ(VelkiraUser::fromJson(noMetadata).metadata(), VelkiraJson::object());
}
