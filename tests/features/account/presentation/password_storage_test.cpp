/*
 * Drives the password-storage mode holder and the account repository inside a state container
 * whose keyring and plain file are in-memory stores, so a test can look at what each one holds.
 * The stored mode goes through the Velkira storage of the test environment and reaches the holder
 * some time after its first read, hence the waits on the run loop. Switching the mode moves the
 * vault between the two stores, and the holder changes only if that move succeeds. The second test
 * builds on this order: a save, a switch to the file, then a second container over the same file
 * and stored mode whose keyring refuses writes.
 */
#include "src/features/account/presentation/password_storage.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "src/features/account/data/memory_secret_store.h"
#include "tests/support/run_loop.h"
#include "tests/velkira/storage/storage_test_env.h"
#include "velkira/src/storage/velkira_storage.h"

using tavrin::accountRepositoryProvider;
using tavrin::plainPasswordStorageProvider;
using tavrin::plainSecretStoreProvider;
using tavrin::secretStoreProvider;
using testing_support::awaitTask;
using testing_support::StorageTestEnv;

namespace {

// The overrides are in place before a test reads its first provider. They hand out the fixture's
// own stores, so what the repository writes can be read back through `plain` and `keyring`.
struct PasswordStorageTest : ::testing::Test {
  PasswordStorageTest() {
    container.overrideWith(secretStoreProvider, [this](platform::state::Ref&) {
      return std::shared_ptr<tavrin::SecretStore>(keyring);
    });
    container.overrideWith(plainSecretStoreProvider, [this](platform::state::Ref&) {
      return std::shared_ptr<tavrin::SecretStore>(plain);
    });
  }

  // Members are destroyed in reverse order, so the container goes first, while the stores and the
  // storage environment still exist.
  StorageTestEnv env;
  std::shared_ptr<tavrin::MemorySecretStore> keyring =
      std::make_shared<tavrin::MemorySecretStore>();
  std::shared_ptr<tavrin::MemorySecretStore> plain = std::make_shared<tavrin::MemorySecretStore>();
  platform::state::Container container;
};

}  // namespace

TEST_F(PasswordStorageTest, StartsFalseThenTakesTheStoredMode) {
  awaitTask(VelkiraStorage::setJson(tavrin::kPasswordStorageKey, VelkiraJson{{"plain", true}}));
  VelkiraStorage::resetForTesting();  // the next read loads the table
  std::vector<std::pair<bool, bool>> changes;
  // Listening starts before the loop runs, so the change brought by the stored mode cannot be
  // missed.
  auto sub = container.listen(
      plainPasswordStorageProvider,
      [&](const bool& prev, const bool& next) { changes.emplace_back(prev, next); });
  EXPECT_FALSE(container.read(plainPasswordStorageProvider));
  ASSERT_TRUE(
      testing_support::runUntil([&] { return container.read(plainPasswordStorageProvider); }));
  // Exactly one change: the initial false is not announced, and the stored true is announced once.
  EXPECT_EQ(changes, (std::vector<std::pair<bool, bool>>{{false, true}}));
}

TEST_F(PasswordStorageTest, SetMovesTheVaultAndTakesTheModeOnlyOnSuccess) {
  auto repo = container.read(accountRepositoryProvider);
  EXPECT_EQ(repo, container.read(accountRepositoryProvider)) << "one repository for the run";
  auto& holder = container.notifier(plainPasswordStorageProvider);
  ASSERT_TRUE(awaitTask(repo->save(tavrin::SipAccountModel(
                                       [] {
                                         tavrin::SipAccount a;
                                         a.id = "acc-1";
                                         a.domain = "d";
                                         a.username = "u";
                                         return a;
                                       }(),
                                       true, std::nullopt),
                                   "uno"))
                  .isSuccess());

  const auto ok = awaitTask(holder.set(true));
  EXPECT_TRUE(ok.isSuccess());
  EXPECT_TRUE(container.read(plainPasswordStorageProvider));
  // The key is spelled out, so storing the vault under another name fails here.
  EXPECT_TRUE(plain->entries().count("sip_passwords"));

  // The keyring refusing: a failure, and the holder stays where it was.
  struct RefusingStore : tavrin::MemorySecretStore {
    // Only writes fail; reads and removals stay those of the memory store. The error is a plain
    // runtime_error, yet the switch must still report it as a keychain failure.
    platform::Task<void> write(std::string, std::string) override {
      return platform::Task<void>::failed(std::make_exception_ptr(std::runtime_error("no")));
    }
  };
  platform::state::Container other;
  other.overrideWith(secretStoreProvider, [](platform::state::Ref&) {
    return std::shared_ptr<tavrin::SecretStore>(std::make_shared<RefusingStore>());
  });
  other.overrideWith(plainSecretStoreProvider, [this](platform::state::Ref&) {
    return std::shared_ptr<tavrin::SecretStore>(plain);
  });
  auto& otherHolder = other.notifier(plainPasswordStorageProvider);
  // A new holder starts at false; without waiting for the stored true, the last check could not
  // tell a kept mode from one not loaded yet.
  ASSERT_TRUE(testing_support::runUntil([&] { return other.read(plainPasswordStorageProvider); }));
  const auto refused = awaitTask(otherHolder.set(false));
  ASSERT_TRUE(refused.isError());
  EXPECT_EQ(refused.failure()->kind(), FailureKind::keychain);
  EXPECT_EQ(refused.failure()->message(), tavrin::kKeyringSwitchRefused);
  EXPECT_TRUE(other.read(plainPasswordStorageProvider));
}
