// The one source of the keyring's state and its one watcher: the state follows
// the vault; a keyring that has not answered (or keeps a copy for the file)
// is asked again until it answers, then no more; a desktop without any
// keyring is never asked again by itself; and a keyring that hangs delays no
// operation on the plain file.
#include "src/features/account/presentation/keyring_state_notifier.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "platform/async/manual_clock.h"
#include "src/features/account/data/account_repository.h"
#include "src/features/account/domain/sip_account_model.h"
#include "tests/features/account/data/test_secret_store.h"
#include "tests/support/run_loop.h"
#include "tests/velkira/storage/storage_test_env.h"
#include "velkira/src/storage/velkira_storage.h"

namespace tavrin {
namespace {

using testing_support::awaitTask;
using testing_support::TestSecretStore;

// A keyring whose every call stays unanswered (a service that hangs).
class HangingKeyring : public MemorySecretStore {
 public:
  platform::Task<std::optional<std::string>> read(std::string) override {
    ++calls;
    pending.emplace_back();
    return pending.back().task();
  }
  platform::Task<void> write(std::string, std::string) override { return hang(); }
  platform::Task<void> remove(std::string) override { return hang(); }
  std::shared_ptr<SecretStore> scopedTo(const std::string&) const override { return self.lock(); }

  // Ends every call still waiting as the bus's timeout ends it, and what the
  // vault asks again at once: nothing it started is left suspended.
  void timeOutEveryCall() {
    for (int round = 0; round < 10 && (!pending.empty() || !pendingWrites.empty()); ++round) {
      auto reads = std::move(pending);
      auto writes = std::move(pendingWrites);
      pending.clear();
      pendingWrites.clear();
      const SecretStoreError timedOut("no respondió", SecretStoreReach::notAnswering);
      for (auto& c : reads) c.completeError(timedOut);
      for (auto& c : writes) c.completeError(timedOut);
      testing_support::runFor(0);
    }
  }

  int calls = 0;
  std::vector<platform::Completer<std::optional<std::string>>> pending;
  std::vector<platform::Completer<void>> pendingWrites;
  std::weak_ptr<HangingKeyring> self;

 private:
  platform::Task<void> hang() {
    ++calls;
    pendingWrites.emplace_back();
    return pendingWrites.back().task();
  }
};

class KeyringStateSource : public ::testing::Test {
 protected:
  std::shared_ptr<AccountRepository> repositoryOver(std::shared_ptr<SecretStore> keyring,
                                                    bool plainMode) {
    plainMode_ = plainMode;
    return AccountRepository::create(
        std::move(keyring), file, [this] { return platform::Task<bool>::ready(plainMode_); },
        [this](bool p) {
          plainMode_ = p;
          return platform::Task<void>::ready();
        });
  }
  int keyringReads() const {
    return static_cast<int>(
        std::count_if(keyring->operations.begin(), keyring->operations.end(),
                      [](const std::string& op) { return op.starts_with("read"); }));
  }
  void advance(platform::ManualClock& clock, int ms) {
    for (int i = 0; i < ms / 500; ++i) {
      clock.advance(500);
      // The account rows come from the database's worker thread.
      testing_support::runFor(10);
    }
  }

  testing_support::StorageTestEnv env;
  std::shared_ptr<TestSecretStore> keyring = std::make_shared<TestSecretStore>();
  std::shared_ptr<TestSecretStore> file = std::make_shared<TestSecretStore>();
  bool plainMode_ = false;
};

// Table over how the keyring answers at start: what the state says, and
// whether the watcher keeps asking (until it answers, and then no more).
TEST_F(KeyringStateSource, TheWatcherAsksAgainOnlyWhileThatMayChangeSomething) {
  const struct {
    const char* what;
    bool refuse;
    SecretStoreReach reach;
    KeyringReach told;
    bool asksAgain;
    bool recorded = false;  // the folder's record names acc-1 as kept in the keyring
  } cases[] = {
      {"answers", false, SecretStoreReach::refused, KeyringReach::answering, false},
      {"does not answer yet", true, SecretStoreReach::notAnswering, KeyringReach::silent, true},
      {"is locked", true, SecretStoreReach::refused, KeyringReach::refusing, true},
      {"is not on this desktop", true, SecretStoreReach::absent, KeyringReach::absent, false},
      // Off the bus too, but the folder keeps its passwords there: not
      // running yet. Not polled either: its arrival on the bus is followed.
      {"is not running yet", true, SecretStoreReach::absent, KeyringReach::stopped, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A folder that never kept anything in a keyring: what an earlier case
    // recorded goes.
    if (c.recorded) {
      awaitTask(writeKeyringKeptLines({"acc-1"}));
    } else {
      awaitTask(VelkiraStorage::remove(kPasswordKeyringKey));
    }
    platform::ManualClock clock;
    keyring = std::make_shared<TestSecretStore>();
    keyring->put(kVaultKey, R"({"acc-1":"uno"})");
    keyring->refuseReads = c.refuse;
    keyring->reach = c.reach;
    auto repository = repositoryOver(keyring, false);
    auto watcher = KeyringStateNotifier::create(repository);
    testing_support::runFor(0);
    ASSERT_TRUE(testing_support::runUntil([&] { return watcher->state().reach == c.told; }));
    EXPECT_EQ(watcher->state().vaultKnown, !c.refuse);
    const int asked = keyringReads();
    advance(clock, 30000);
    EXPECT_EQ(keyringReads() > asked, c.asksAgain) << "asked " << keyringReads() - asked;

    // It answers now: the next question finds it, and then it is left alone.
    keyring->refuseReads = false;
    advance(clock, 12000);
    EXPECT_EQ(watcher->state().vaultKnown, !c.refuse || c.asksAgain);
    if (watcher->state().vaultKnown) {
      EXPECT_EQ(watcher->state().reach, KeyringReach::answering);
      EXPECT_EQ(watcher->state().withPassword, std::set<std::string>{"acc-1"});
      const int settled = keyringReads();
      advance(clock, 30000);
      EXPECT_EQ(keyringReads(), settled) << "an answered keyring is not polled";
    }
    watcher->dispose();
  }
}

// The file chosen while the keyring was late: the lines whose passwords
// its copy keeps wait for as long as they do, in this mode too; once it
// answers, the watcher takes the copy in and nothing waits.
TEST_F(KeyringStateSource, ACopyLeftInTheKeyringIsWaitedForAndTakenInByTheWatcher) {
  platform::ManualClock clock;
  awaitTask(SipAccountModel(SipAccount{.id = "acc-1", .domain = "pbx", .username = "1"}, true,
                            std::nullopt)
                .save());
  awaitTask(SipAccountModel(SipAccount{.id = "acc-2", .domain = "pbx", .username = "2"}, true,
                            std::nullopt)
                .save());
  keyring->put(kVaultKey, R"({"acc-1":"uno","acc-2":"dos"})");
  keyring->refuseReads = keyring->refuseWrites = keyring->refuseRemoves = true;
  keyring->reach = SecretStoreReach::notAnswering;
  auto repository = repositoryOver(keyring, false);
  ASSERT_TRUE(awaitTask(repository->setPlainStorage(true)).isSuccess());
  ASSERT_TRUE(
      awaitTask(repository->save(
                    SipAccountModel(SipAccount{.id = "acc-2", .domain = "pbx", .username = "2"},
                                    true, std::nullopt),
                    std::string("nueva")))
          .isSuccess());
  auto watcher = KeyringStateNotifier::create(repository);
  testing_support::runFor(0);
  EXPECT_TRUE(watcher->state().copyWaiting);
  EXPECT_EQ(lineKeyringWait(watcher->state(), "acc-1"), LineKeyringWait::copy);
  EXPECT_EQ(lineKeyringWait(watcher->state(), "acc-2"), LineKeyringWait::none)
      << "it has its own password in the file";

  keyring->refuseReads = keyring->refuseWrites = keyring->refuseRemoves = false;
  advance(clock, 12000);
  EXPECT_FALSE(watcher->state().copyWaiting);
  EXPECT_EQ(lineKeyringWait(watcher->state(), "acc-1"), LineKeyringWait::none);
  EXPECT_EQ(awaitTask(repository->readPassword("acc-1")), "uno");
  EXPECT_EQ(awaitTask(repository->readPassword("acc-2")), "nueva");
  EXPECT_FALSE(keyring->entry(kVaultKey)) << "the keyring's copy went";
  watcher->dispose();
}

// A keyring that hangs instead of failing: while the watcher's question to
// it waits, saves and removals in the plain file go through at once.
TEST_F(KeyringStateSource, AHangingKeyringDelaysNoOperationOnThePlainFile) {
  auto hanging = std::make_shared<HangingKeyring>();
  hanging->self = hanging;
  file->put(kVaultKey, R"({"acc-1":"uno"})");
  file->put(kKeyringCopyKey, "[]");
  auto repository = repositoryOver(hanging, true);
  auto watcher = KeyringStateNotifier::create(repository);
  testing_support::runFor(0);
  ASSERT_TRUE(testing_support::runUntil([&] { return hanging->calls > 0; }))
      << "the watcher asks the keyring for its copy";
  const SipAccountModel line(SipAccount{.id = "acc-2", .domain = "pbx", .username = "2"}, true,
                             std::nullopt);
  auto saving = repository->save(line, std::string("dos"));
  ASSERT_TRUE(testing_support::runUntil([&] { return saving.isDone(); }, 2000))
      << "the save waited for the keyring";
  EXPECT_TRUE(awaitTask(saving).isSuccess());
  auto removing = repository->remove("acc-1");
  ASSERT_TRUE(testing_support::runUntil([&] { return removing.isDone(); }, 2000))
      << "the removal waited for the keyring";
  EXPECT_TRUE(awaitTask(removing).isSuccess());
  EXPECT_EQ(awaitTask(repository->readPassword("acc-2")), "dos");
  watcher->dispose();
  hanging->timeOutEveryCall();
}

}  // namespace
}  // namespace tavrin
