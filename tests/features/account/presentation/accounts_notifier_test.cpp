/*
 * Drives the accounts notifier against storage files, an in-memory keyring and a fake SIP engine,
 * and compares the places that must agree: the notifier's state, the stored models and the
 * commands the engine received. The usual path is to write lines through the repository, call
 * restart() so that a new container starts on the same files, and run bootstrap(), which loads the
 * lines and registers those that are on and have a password. An operation is then judged by its
 * result and by what it left behind. Later tests replace the keyring with one that refuses reads
 * or writes, to check what waits, what is reported and what recovers without a further call. Order
 * matters: a keyring is swapped before restart(), and settle() runs before a check that depends on
 * late work.
 */
#include "src/features/account/presentation/accounts_notifier.h"
#include "src/features/account/domain/keyring_texts.h"
#include "src/features/account/presentation/password_storage.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "src/features/account/data/account_repository.h"
#include "src/features/account/data/memory_secret_store.h"
#include "src/features/account/presentation/call_account.h"
#include "src/features/call/data/sip_engine_provider.h"
#include "src/features/call/presentation/sip_controller.h"
#include "src/features/centrals/data/centrals_notifier.h"
#include "src/features/diagnostics/data/startup_warnings_notifier.h"
#include "tests/features/account/data/test_secret_store.h"
#include "tests/support/app_container.h"
#include "tests/support/fake_sip_engine.h"
#include "tests/support/run_loop.h"
#include "tests/support/test_lines.h"
#include "tests/velkira/storage/storage_test_env.h"
#include "velkira/src/storage/velkira_storage.h"

using namespace tavrin;
using testing_support::awaitTask;
using testing_support::FakeSipEngine;
using testing_support::line;
using testing_support::StorageTestEnv;

using testing_support::useEngine;
using testing_support::useKeyringOnly;

namespace {

// The defaults give an ordinary UDP central on 5060; a test passes another port or transport when
// it has to see the central's values arrive in a line.
Central central(std::string id, std::string domain, int port = 5060,
                SipTransport transport = SipTransport::udp) {
  Central c;
  c.id = std::move(id);
  c.domain = std::move(domain);
  c.port = port;
  c.transport = transport;
  return c;
}

// env and keyring outlive restart(), while engine and container are made anew. A test therefore
// starts counting engine commands from zero after restart(), and whatever the notifier then knows
// was loaded from storage.
class AccountsTest : public ::testing::Test {
 protected:
  AccountsTest() { build(); }
  ~AccountsTest() override { teardown(); }

  // The fake engine and the keyring are put in place before anything is read from the container. A
  // test that assigns another store to keyring calls restart() afterwards, so that a container is
  // built on it.
  void build() {
    container = std::make_unique<platform::state::Container>();
    engine = std::make_shared<FakeSipEngine>();
    useEngine(*container, engine);
    useKeyringOnly(*container, keyring);
  }
  // Storage work is settled while the container still exists; the microtasks are drained last, so
  // those left by the disposal run before the next container is built.
  void teardown() {
    StorageTestEnv::settle();
    container->dispose();
    platform::drainMicrotasks();
  }
  // The next start of the program on the same files and vault.
  void restart() {
    // The old container is gone before the storage environment restarts, and the new one is built
    // only after it.
    teardown();
    env.restart();
    build();
  }

  // These accessors look the object up on each call, because restart() replaces the container: a
  // reference kept from before it would dangle.
  AccountsNotifier& accounts() { return container->notifier(accountsProvider); }
  std::shared_ptr<AccountRepository> repo() { return container->read(accountRepositoryProvider); }
  CentralsNotifier& centrals() { return container->notifier(centralsProvider); }
  const SipState& sip() { return container->read(sipControllerProvider); }

  // Writes through the repository and not through accounts().save(), so no central is applied and
  // no registration is requested; a restart() then lets bootstrap() find the line as an earlier
  // run would have left it. A password of nullopt stores none. The ASSERT ends only this helper,
  // not the test that called it.
  void store(SipAccount a, bool autoRegister, std::optional<std::string> centralId,
             std::optional<std::string> password) {
    ASSERT_TRUE(awaitTask(repo()->save(SipAccountModel(std::move(a), autoRegister, centralId),
                                       std::move(password)))
                    .isSuccess());
  }
  // Reads from storage, not from the notifier's state, so a test can check both. A failed load
  // counts as an empty list: nullopt means "not found" and does not tell the two apart.
  std::optional<SipAccountModel> storedModel(const std::string& id) {
    auto all = awaitTask(repo()->loadAll()).valueOrNull().value_or(std::vector<SipAccountModel>{});
    for (auto& m : all) {
      if (m.id() == id) return m;
    }
    return std::nullopt;
  }
  // Keeps the order of the notifier's state, so comparing the result also checks the position of
  // each line.
  std::vector<std::string> ids() {
    std::vector<std::string> out;
    for (const auto& m : accounts().state()) out.push_back(m.id());
    return out;
  }
  void settle() {
    StorageTestEnv::settle();
    platform::drainMicrotasks();
  }

  // Declared first, so it is ready before the constructor's body calls build() and is destroyed
  // after the container, engine and keyring.
  StorageTestEnv env;
  std::shared_ptr<MemorySecretStore> keyring = std::make_shared<MemorySecretStore>();
  std::shared_ptr<FakeSipEngine> engine;
  std::unique_ptr<platform::state::Container> container;
};

// Of four lines, acc-2 has no password and acc-4 is off, which leaves acc-1 and acc-3 to register.
TEST_F(AccountsTest, BootstrapRegistersSideBySideOnlyThoseWithAPassword) {
  awaitTask(centrals().firstLoad());
  awaitTask(centrals().save(central("pbx-1", "pbx")));
  store(line("acc-1"), true, "pbx-1", "one");
  store(line("acc-2"), true, "pbx-1", std::nullopt);
  store(line("acc-3"), true, "pbx-1", "three");
  store(line("acc-4"), false, "pbx-1", "four");
  restart();

  // Both answers are held back before bootstrap() starts. If it registered one line after the
  // other, the second command would not appear until the first was answered, and the wait for two
  // commands would run out.
  auto first = engine->pauseNext("registerAccount");
  auto second = engine->pauseNext("registerAccount");
  auto boot = accounts().bootstrap();
  ASSERT_TRUE(testing_support::runUntil(
      [&] { return engine->commandsOf("registerAccount").size() == 2; }, 5000));
  EXPECT_FALSE(boot.isDone()) << "both registrations are still waiting";
  EXPECT_EQ(ids(), (std::vector<std::string>{"acc-1", "acc-2", "acc-3", "acc-4"}));
  first.complete();
  // Gives bootstrap() the chance to finish too early: with one of two answers in, it must still be
  // waiting.
  settle();
  EXPECT_FALSE(boot.isDone());
  second.complete();
  awaitTask(boot);
  const auto registered = engine->commandsOf("registerAccount");
  ASSERT_EQ(registered.size(), 2u);
  // The commands follow the order of the list, even though neither waits for the other.
  EXPECT_NE(registered[0].find("acc-1"), std::string::npos);
  EXPECT_NE(registered[1].find("acc-3"), std::string::npos);
}

TEST_F(AccountsTest, ConnectAndDisconnectChangeAutoRegister) {
  awaitTask(centrals().firstLoad());
  awaitTask(centrals().save(central("pbx-1", "pbx")));
  store(line("acc-1"), false, "pbx-1", std::nullopt);
  store(line("acc-2"), true, "pbx-1", "two");
  restart();
  awaitTask(accounts().bootstrap());

  EXPECT_EQ(awaitTask(accounts().connect("nope")).failure()->message(), kNoSuchAccount);
  // A line without a password fails with 401 as its code, and it stays off both in memory and in
  // storage. Compare acc-3 in the test of the keyring's copy, where connect() also fails but the
  // line is switched on, because its password exists and is only late.
  const Result<void> missing = awaitTask(accounts().connect("acc-1"));
  ASSERT_TRUE(missing.isError());
  EXPECT_EQ(missing.failure()->kind(), FailureKind::network);
  EXPECT_EQ(missing.failure()->message(), kPasswordMissing);
  EXPECT_EQ(missing.failure()->code(), "401");
  EXPECT_FALSE(accounts().byId("acc-1")->autoRegister());
  EXPECT_FALSE(storedModel("acc-1")->autoRegister());
  // Counted after both refused connects, so it also shows that neither of them reached the engine.
  EXPECT_TRUE(engine->commandsOf("registerAccount").size() == 1u) << "only acc-2 at start";

  ASSERT_TRUE(awaitTask(accounts().disconnect("acc-2")).isSuccess());
  EXPECT_FALSE(accounts().byId("acc-2")->autoRegister());
  EXPECT_FALSE(storedModel("acc-2")->autoRegister());
  // The new engine has an empty command list, so a registration found after this start could only
  // come from a stored autoRegister that was still true.
  restart();
  awaitTask(accounts().bootstrap());
  EXPECT_TRUE(engine->commandsOf("registerAccount").empty()) << "a disconnected line stays off";
}

TEST_F(AccountsTest, SaveAppliesTheCentralAndRegistersOrUnregisters) {
  awaitTask(centrals().firstLoad());
  awaitTask(centrals().save(central("pbx-1", "pbx", 5080, SipTransport::tcp)));
  awaitTask(accounts().bootstrap());

  // No central has the id pbx-9: the save is refused and the line is not stored.
  EXPECT_EQ(awaitTask(accounts().save(line("acc-1"), "pbx-9", "pw", true)).failure()->message(),
            kNoSuchCentral);
  EXPECT_FALSE(storedModel("acc-1"));

  // The line arrives with x:5060, and the central's address wins: pbx, 5080 and TCP are what gets
  // stored.
  ASSERT_TRUE(
      awaitTask(accounts().save(line("acc-1", {.domain = "x", .port = 5060}), "pbx-1", "pw", true))
          .isSuccess());
  settle();
  EXPECT_TRUE(sip().isRegistered("acc-1"));
  const auto stored = storedModel("acc-1");
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->account().domain, "pbx");
  EXPECT_EQ(stored->account().port, 5080);
  EXPECT_EQ(stored->account().transport, SipTransport::tcp);
  EXPECT_EQ(stored->centralId(), "pbx-1");

  // Turning autoRegister off on a registered line unregisters it. A password of nullopt means
  // "leave it as it is", not "delete it".
  ASSERT_TRUE(awaitTask(accounts().save(line("acc-1"), "pbx-1", std::nullopt, false)).isSuccess());
  settle();
  EXPECT_FALSE(sip().isRegistered("acc-1"));
  EXPECT_EQ(engine->commandsOf("unregister").size(), 1u);
  EXPECT_EQ(awaitTask(accounts().savedPassword("acc-1")), "pw")
      << "no password keeps the saved one";
  restart();
  awaitTask(accounts().bootstrap());
  EXPECT_TRUE(engine->commandsOf("registerAccount").empty());
}

TEST_F(AccountsTest, ApplyCentralReRegistersOnlyLinesThatAreNotUnregistered) {
  awaitTask(centrals().firstLoad());
  awaitTask(centrals().save(central("pbx-1", "pbx")));
  store(line("acc-1"), true, "pbx-1", "one");
  store(line("acc-2"), false, "pbx-1", "two");
  // Its central does not exist yet; it is saved after the restart but before bootstrap(), so the
  // line's central is in the list by the time bootstrap() runs.
  store(line("acc-3"), true, "pbx-other", "three");
  restart();
  awaitTask(centrals().firstLoad());
  awaitTask(centrals().save(central("pbx-other", "elsewhere")));
  awaitTask(accounts().bootstrap());
  settle();
  // Drops the registrations that bootstrap() made, so that only those caused by applyCentral() are
  // counted.
  engine->clearCommands();

  // The result counts the lines updated, not those registered: acc-1 and acc-2 make 2, while only
  // acc-1 is registered again because acc-2 is off.
  EXPECT_EQ(awaitTask(accounts().applyCentral(central("pbx-1", "pbx2", 5070))), 2);
  const auto registered = engine->commandsOf("registerAccount");
  ASSERT_EQ(registered.size(), 1u);
  EXPECT_NE(registered[0].find("acc-1"), std::string::npos);
  EXPECT_EQ(accounts().byId("acc-2")->account().domain, "pbx2") << "updated without registering";
  EXPECT_EQ(storedModel("acc-2")->account().port, 5070);
  // The line still has pbx although its own central says elsewhere: saving a central does not
  // change its lines, and applying pbx-1 passes over the lines of other centrals.
  EXPECT_EQ(accounts().byId("acc-3")->account().domain, "pbx");
}

TEST_F(AccountsTest, AddTagStoresOnlyANewTag) {
  awaitTask(centrals().firstLoad());
  store(line("acc-1"), false, std::nullopt, std::nullopt);
  restart();
  awaitTask(accounts().bootstrap());
  EXPECT_EQ(awaitTask(accounts().addTag("nope", "x")).failure()->message(), kNoSuchAccount);
  ASSERT_TRUE(awaitTask(accounts().addTag("acc-1", "ventas")).isSuccess());
  // Repeating a tag is a success that changes nothing, not an error; the stored list still holds
  // it once.
  ASSERT_TRUE(awaitTask(accounts().addTag("acc-1", "ventas")).isSuccess());
  EXPECT_EQ(storedModel("acc-1")->account().tags, std::vector<std::string>{"ventas"});
}

TEST_F(AccountsTest, BootstrapGivesAccountsWithoutACentralOne) {
  // The two domains differ only in case and a trailing space, so they must lead to one shared
  // central and not to two.
  store(line("acc-1", {.domain = "PBX"}), false, std::nullopt, std::nullopt);
  store(line("acc-2", {.domain = "pbx "}), false, std::nullopt, std::nullopt);
  restart();
  awaitTask(accounts().bootstrap());
  ASSERT_EQ(centrals().state().size(), 1u);
  const std::string id = centrals().state()[0].id;
  // Only the start and the end of the generated id are fixed here; what lies between them is not
  // checked.
  EXPECT_EQ(id.rfind("pbx-", 0), 0u);
  EXPECT_EQ(id.substr(id.size() - 2), "-0");
  EXPECT_EQ(storedModel("acc-1")->centralId(), id);
  EXPECT_EQ(accounts().byId("acc-2")->centralId(), id);
  EXPECT_EQ(accounts().countByCentral().at(id), 2);
}

// A stored list with one unreadable central must not be replaced by centrals
// made up for its accounts.
TEST_F(AccountsTest, AnUnreadableCentralsListIsNotRewrittenAtStart) {
  // The port is a JSON string where Central holds an int, which makes this entry unreadable.
  const VelkiraJson value = VelkiraJson::parse(
      R"({"centrals":[{"id":"pbx-1","name":"Uno","domain":"pbx","port":"5060"}]})");
  awaitTask(VelkiraStorage::setJson(kCentralsKey, value));
  store(line("acc-1"), false, "pbx-1", std::nullopt);
  // A line without a central is what normally makes bootstrap() create one, so this line supplies
  // the temptation to rewrite the list.
  store(line("acc-2"), false, std::nullopt, std::nullopt);
  restart();
  awaitTask(accounts().bootstrap());
  // Any write still pending must land before the comparison, or a late rewrite would go unnoticed.
  settle();
  EXPECT_EQ(awaitTask(VelkiraStorage::getJson(kCentralsKey)), value);
  EXPECT_EQ(storedModel("acc-1")->centralId(), "pbx-1");
}

TEST_F(AccountsTest, ImportMergeKeepsCreationPositionAndPassword) {
  awaitTask(centrals().firstLoad());
  awaitTask(centrals().save(central("pbx-1", "pbx")));
  store(line("acc-1"), false, "pbx-1", "one");
  store(line("acc-2"), false, "pbx-1", "two");
  restart();
  awaitTask(accounts().bootstrap());
  // Taken before the import, because the model in the backup is built anew and must not bring its
  // own creation time into the stored line.
  const auto created = accounts().byId("acc-1")->createdAt();

  SipAccount changed = line("acc-1");
  changed.label = "Nueva";
  std::vector<SipAccountModel> backup{SipAccountModel(changed, false, "pbx-1"),
                                      SipAccountModel(line("acc-3"), false, "pbx-1")};
  // With false the backup is merged: acc-1 is updated in place, acc-3 is added at the end and
  // acc-2 is left alone. The result, 2, counts the lines taken from the backup. Since the password
  // map has no entry for acc-1, its saved password stays.
  const Result<int> merged = awaitTask(accounts().import(backup, {{"acc-3", "three"}}, false));
  ASSERT_TRUE(merged.isSuccess());
  EXPECT_EQ(merged.valueOrNull(), 2);
  EXPECT_EQ(ids(), (std::vector<std::string>{"acc-1", "acc-2", "acc-3"}));
  EXPECT_EQ(accounts().byId("acc-1")->account().label, "Nueva");
  EXPECT_EQ(storedModel("acc-1")->createdAt(), created);
  EXPECT_EQ(awaitTask(accounts().savedPassword("acc-1")), "one");
  EXPECT_EQ(awaitTask(accounts().savedPassword("acc-3")), "three");

  // With true the backup replaces everything: lines it does not contain are removed together with
  // their passwords, and acc-9 has no password because the map is empty.
  ASSERT_TRUE(
      awaitTask(accounts().import({SipAccountModel(line("acc-9"), false, "pbx-1")}, {}, true))
          .isSuccess());
  EXPECT_EQ(ids(), std::vector<std::string>{"acc-9"});
  EXPECT_FALSE(storedModel("acc-1"));
  EXPECT_EQ(awaitTask(accounts().savedPassword("acc-1")), std::nullopt);
  EXPECT_EQ(awaitTask(accounts().savedPassword("acc-9")), std::nullopt);
}

// A backup's centrals and lines restored together, as the backup import
// does: the centrals re-register their lines, and the lines' import finds
// them registering (or registered) just as the backup has them: each line
// registers once, whether the engine has answered yet or not.
TEST_F(AccountsTest, ARestoreOfCentralsAndTheirLinesRegistersEachLineOnce) {
  awaitTask(centrals().firstLoad());
  awaitTask(centrals().save(central("pbx-1", "pbx")));
  store(line("acc-1"), true, "pbx-1", "one");
  store(line("acc-2"), true, "pbx-1", "two");
  restart();
  awaitTask(accounts().bootstrap());
  settle();
  // The first pass leaves registrations unanswered, the second has them answered at once. The
  // import must recognise a line that is already on its way in either state.
  for (const bool answersAtOnce : {false, true}) {
    SCOPED_TRACE(answersAtOnce ? "registered at once" : "still registering");
    engine->autoRegister = answersAtOnce;
    engine->clearCommands();
    // The domain changes on each pass, first to pbx2 and then to pbx3, so applyCentral() really
    // has something to register again.
    const Central moved = central("pbx-1", answersAtOnce ? "pbx3" : "pbx2", 5070);
    awaitTask(centrals().save(moved));
    awaitTask(accounts().applyCentral(moved));
    std::vector<SipAccountModel> backup;
    for (const char* id : {"acc-1", "acc-2"}) {
      // Built with the moved central's domain and port, so the import brings the same data that
      // applyCentral() has just registered.
      backup.emplace_back(line(id, {.domain = moved.domain, .port = 5070}), true, "pbx-1");
    }
    ASSERT_TRUE(awaitTask(accounts().import(backup, {{"acc-1", "one"}, {"acc-2", "two"}}, false))
                    .isSuccess());
    settle();
    for (const char* id : {"acc-1", "acc-2"}) {
      // Counted for each line, since a total of 2 could also be one line registered twice and the
      // other not at all.
      int times = 0;
      for (const auto& command : engine->commandsOf("registerAccount")) {
        if (command.find(id) != std::string::npos) ++times;
      }
      EXPECT_EQ(times, 1) << id;
    }
    EXPECT_TRUE(engine->commandsOf("unregister").empty());
    EXPECT_EQ(engine->accounts().at("acc-1").domain, moved.domain);
  }

  // A line the backup changes is still registered again, with its new data.
  engine->clearCommands();
  // Domain and port are those of the last pass; the new label alone is enough to register the line
  // again.
  std::vector<SipAccountModel> changed{SipAccountModel(
      line("acc-1", {.domain = "pbx3", .port = 5070, .label = "Nueva"}), true, "pbx-1")};
  ASSERT_TRUE(awaitTask(accounts().import(changed, {}, false)).isSuccess());
  settle();
  ASSERT_EQ(engine->commandsOf("registerAccount").size(), 1u);
  EXPECT_EQ(engine->accounts().at("acc-1").label, "Nueva");
}

// A keyring that starts after the program: its lines wait, the operator is
// told so (not that a password is missing), and they register once it answers.
TEST_F(AccountsTest, LinesWaitingForASilentKeyringRegisterWhenItAnswers) {
  awaitTask(centrals().firstLoad());
  awaitTask(centrals().save(central("pbx-1", "pbx")));
  store(line("acc-1"), true, "pbx-1", "one");
  auto silent = std::make_shared<testing_support::TestSecretStore>();
  // The silent store holds the same passwords as the working one, so once reads are allowed
  // nothing else stands in the way of registering.
  silent->put("sip_passwords", *awaitTask(keyring->read("sip_passwords")));
  silent->refuseReads = true;
  silent->reach = tavrin::SecretStoreReach::notAnswering;
  keyring = silent;
  restart();
  awaitTask(accounts().bootstrap());
  EXPECT_TRUE(engine->commandsOf("registerAccount").empty());
  const auto warnings = container->read(startupWarningsProvider);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].message, kKeyringSilentAtStart);
  const Result<void> connected = awaitTask(accounts().connect("acc-1"));
  ASSERT_TRUE(connected.isError());
  EXPECT_EQ(connected.failure()->message(),
            lineKeyringTexts(LineKeyringWait::keyring).connectRefusal);

  // No call to the notifier follows: the registration has to come from its own waiting, within 8
  // seconds.
  silent->refuseReads = false;
  EXPECT_TRUE(testing_support::runUntil(
      [&] { return engine->commandsOf("registerAccount").size() == 1; }, 8000));
  EXPECT_NE(engine->commandsOf("registerAccount")[0].find("acc-1"), std::string::npos);
}

// What the operator is told at start when the keyring's passwords cannot be
// read: to wait for it, to unlock it, or, on a desktop with no keyring at
// all, the way on, never to wait for a keyring that is not there.
TEST_F(AccountsTest, TheStartWarningTellsWhatTheKeyringIs) {
  awaitTask(centrals().firstLoad());
  awaitTask(centrals().save(central("pbx-1", "pbx")));
  store(line("acc-1"), true, "pbx-1", "one");
  const auto saved = *awaitTask(keyring->read("sip_passwords"));
  const struct {
    tavrin::SecretStoreReach reach;
    bool recorded;  // the folder's record names the line as kept in the keyring
    const char* told;
  } cases[] = {
      {tavrin::SecretStoreReach::notAnswering, true, kKeyringSilentAtStart},
      {tavrin::SecretStoreReach::refused, true, kKeyringLockedAtStart},
      // Off the bus: not running, for a folder that keeps its passwords there...
      {tavrin::SecretStoreReach::absent, true, kKeyringStoppedAtStart},
      // ... and no keyring at all for one that keeps nothing there.
      {tavrin::SecretStoreReach::absent, false, kNoKeyringAtStart},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.reach));
    SCOPED_TRACE(c.recorded);
    // The cases share one set of files, so a removed record could carry over into a case after it;
    // the case without a record is the last one.
    if (!c.recorded) awaitTask(VelkiraStorage::remove(kPasswordKeyringKey));
    auto unreadable = std::make_shared<testing_support::TestSecretStore>();
    unreadable->put("sip_passwords", saved);
    unreadable->refuseReads = true;
    unreadable->reach = c.reach;
    keyring = unreadable;
    restart();
    awaitTask(accounts().bootstrap());
    const auto warnings = container->read(startupWarningsProvider);
    // Each restart brings a new container, so the warnings of earlier cases do not add up.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].message, c.told);
  }
  // The text for a missing keyring must not tell the operator to wait (the stem "Esper"), and the
  // text for a stopped one must not claim that there is none.
  EXPECT_EQ(std::string(kNoKeyringAtStart).find("Esper"), std::string::npos);
  EXPECT_EQ(std::string(kKeyringStoppedAtStart).find("No hay llavero"), std::string::npos);
}

// The file chosen while the keyring was late, one line saved there: the
// other line, whose password waits in the keyring's copy, is told so when
// switched on (not asked for its password), and registers by itself once
// the keyring answers and the copy comes into the file.
TEST_F(AccountsTest, ALineWaitingInTheKeyringsCopyRegistersOnceItComesIn) {
  awaitTask(centrals().firstLoad());
  awaitTask(centrals().save(central("pbx-1", "pbx")));
  store(line("acc-1"), true, "pbx-1", "one");
  store(line("acc-2"), true, "pbx-1", "two");
  store(line("acc-3"), false, "pbx-1", "three");  // off: registered by hand
  auto silent = std::make_shared<testing_support::TestSecretStore>();
  silent->put("sip_passwords", *awaitTask(keyring->read("sip_passwords")));
  // Writes and removals are refused as well as reads, so the keyring's copy can be neither read
  // nor cleared until the test lifts all three.
  silent->refuseReads = silent->refuseWrites = silent->refuseRemoves = true;
  silent->reach = tavrin::SecretStoreReach::notAnswering;
  keyring = silent;
  restart();
  awaitTask(accounts().bootstrap());
  // Choosing the file succeeds even though the keyring does not answer; the passwords still in the
  // keyring come over later.
  ASSERT_TRUE(awaitTask(container->notifier(plainPasswordStorageProvider).set(true)).isSuccess());
  // The new password goes into the file, so acc-2 can register at once. It is the only
  // registration so far, as bootstrap() could read no password.
  ASSERT_TRUE(
      awaitTask(accounts().save(line("acc-2"), "pbx-1", std::string("dos"), true)).isSuccess());
  settle();
  ASSERT_EQ(engine->commandsOf("registerAccount").size(), 1u);
  const Result<void> connected = awaitTask(accounts().connect("acc-1"));
  ASSERT_TRUE(connected.isError());
  EXPECT_EQ(connected.failure()->message(), lineKeyringTexts(LineKeyringWait::copy).connectRefusal);
  // Switched on while its password is still in the copy: it is on now, and
  // registers with the others once the copy comes in.
  ASSERT_TRUE(awaitTask(accounts().connect("acc-3")).isError());
  EXPECT_TRUE(accounts().byId("acc-3")->autoRegister());

  silent->refuseReads = silent->refuseWrites = silent->refuseRemoves = false;
  // Three in all: acc-2 from its save, then acc-1, which was on from the start, and acc-3, which
  // the refused connect() switched on.
  EXPECT_TRUE(testing_support::runUntil(
      [&] { return engine->commandsOf("registerAccount").size() == 3; }, 15000));
  std::string registered;
  for (const auto& c : engine->commandsOf("registerAccount")) registered += c;
  EXPECT_NE(registered.find("acc-1"), std::string::npos);
  EXPECT_NE(registered.find("acc-3"), std::string::npos);
  // Read through the repository now that the file is in use, which shows that the old password
  // came over intact.
  EXPECT_EQ(awaitTask(repo()->readPassword("acc-1")), "one");
}

// A removal the vault refuses changes nothing of the line: it is not
// unregistered first (the engine hears nothing), it stays in the list, and
// the message says what refused it; once the store takes it, the removal
// unregisters the line as before.
TEST_F(AccountsTest, ARemovalTheVaultRefusesLeavesTheLineRegisteredAndSaysWhy) {
  const struct {
    const char* what;
    bool silentFromStart;  // the keyring never answered (else it refuses mid-session)
    std::string messageStart;
  } cases[] = {
      {"refusing mid-session", false, "No se pudo borrar la cuenta: "},
      {"silent from the start", true,
       tavrin::keyringRefusal(tavrin::VaultOperation::removal, tavrin::KeyringReach::silent)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case begins with a keyring that works, because the line and its password must first be
    // stored; the refusing store then takes over that content.
    keyring = std::make_shared<MemorySecretStore>();
    restart();
    awaitTask(centrals().firstLoad());
    awaitTask(centrals().save(central("pbx-1", "pbx")));
    store(line("acc-1"), true, "pbx-1", "one");
    auto refusing = std::make_shared<testing_support::TestSecretStore>();
    refusing->put("sip_passwords", *awaitTask(keyring->read("sip_passwords")));
    // When only writes and removals will be refused, the reads at start succeed and the line
    // registers. With a silent keyring the password cannot be read and the line never gets that
    // far.
    refusing->refuseReads = c.silentFromStart;
    if (c.silentFromStart) refusing->reach = tavrin::SecretStoreReach::notAnswering;
    keyring = refusing;
    restart();
    awaitTask(accounts().bootstrap());
    settle();
    EXPECT_EQ(sip().isRegistered("acc-1"), !c.silentFromStart);
    // Set only after bootstrap(), so the refusal meets a program that is already running.
    refusing->refuseWrites = true;
    refusing->refuseRemoves = true;

    const Result<void> refused = awaitTask(accounts().remove("acc-1"));
    settle();
    ASSERT_TRUE(refused.isError());
    const std::string message = refused.failure()->message();
    EXPECT_TRUE(message.starts_with(c.messageStart)) << message;
    // The general failure text alone is not enough; it must be accompanied by the cause.
    EXPECT_NE(message, PasswordVault::kDeleteFailedMessage) << "a reason is given";
    if (!c.silentFromStart) {
      EXPECT_TRUE(message.ends_with(kRemovalLeftAsItWas)) << message;
    }
    EXPECT_TRUE(engine->commandsOf("unregister").empty()) << "nothing went to the wire";
    // Whatever the state was before the refused removal, registered or not, it is the same
    // afterwards.
    EXPECT_EQ(sip().isRegistered("acc-1"), !c.silentFromStart);
    EXPECT_EQ(ids(), std::vector<std::string>{"acc-1"});
    EXPECT_TRUE(storedModel("acc-1").has_value());

    refusing->refuseReads = false;
    refusing->refuseWrites = false;
    refusing->refuseRemoves = false;
    ASSERT_TRUE(awaitTask(accounts().remove("acc-1")).isSuccess());
    settle();
    // One unregister is expected in both cases, including the line that was not registered while
    // the keyring was silent.
    EXPECT_EQ(engine->commandsOf("unregister").size(), 1u);
    EXPECT_FALSE(sip().isRegistered("acc-1"));
    EXPECT_TRUE(ids().empty());
    EXPECT_FALSE(storedModel("acc-1").has_value());
  }
}

TEST_F(AccountsTest, CallAccountIsTheChosenRegisteredLineElseTheFirst) {
  awaitTask(centrals().firstLoad());
  awaitTask(centrals().save(central("pbx-1", "pbx")));
  store(line("acc-1"), true, "pbx-1", "one");
  store(line("acc-2"), true, "pbx-1", "two");
  restart();
  // The lines are stored but none is registered before bootstrap(), so there is no line to call
  // with.
  EXPECT_EQ(container->read(callAccountProvider), std::nullopt);
  awaitTask(accounts().bootstrap());
  settle();
  ASSERT_TRUE(container->read(callAccountProvider));
  EXPECT_EQ(container->read(callAccountProvider)->id, "acc-1");
  container->notifier(selectedCallAccountIdProvider).select("acc-2");
  EXPECT_EQ(container->read(callAccountProvider)->id, "acc-2");
  // With the chosen line unregistered, calls fall back to the first registered one, acc-1.
  ASSERT_TRUE(awaitTask(accounts().disconnect("acc-2")).isSuccess());
  settle();
  EXPECT_EQ(container->read(callAccountProvider)->id, "acc-1");
  settle();
  // The fallback does not overwrite the operator's choice: acc-2 is still the stored id.
  EXPECT_EQ(awaitTask(VelkiraStorage::get<std::string>(kCallAccountIdKey)), "acc-2");
}

TEST(NewSipAccount, IsBlank) {
  // An empty domain is an empty string while a missing label is nullopt, and the codecs are
  // compared in order, PCMU before PCMA.
  const SipAccount a = newSipAccount();
  EXPECT_EQ(a.id.rfind("acc-", 0), 0u);
  EXPECT_EQ(a.domain, "");
  EXPECT_EQ(a.port, 5060);
  EXPECT_EQ(a.transport, SipTransport::udp);
  EXPECT_EQ(a.codecs, (std::vector<std::string>{"PCMU", "PCMA"}));
  EXPECT_EQ(a.label, std::nullopt);
}

}  // namespace
