/*
 * Runs the account repository against a storage database from the test environment and two test
 * secret stores, one passed as the system keyring and one as the plain store. Account rows land in
 * the sip_accounts table, while passwords go into a single JSON object under "sip_passwords" in
 * whichever store is in force. A test typically seeds or breaks a store, runs an operation to its
 * end, then compares the rows, the store entries and the failure. Building a new repository over
 * the same stores plays the part of the next program start. Rows are read straight from the
 * database file, so settle() has to come before such a query, and a swapped store takes effect
 * once makeRepository() is called again.
 */
#include "src/features/account/data/account_repository.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "src/features/diagnostics/data/diagnostic_log.h"
#include "tests/features/account/data/test_secret_store.h"
#include "tests/support/log_watch.h"
#include "tests/support/run_loop.h"
#include "tests/velkira/storage/storage_test_env.h"
#include "velkira/src/storage/velkira_storage.h"

using tavrin::AccountRepository;
using tavrin::SipAccount;
using tavrin::SipAccountModel;
using testing_support::awaitTask;
using testing_support::StorageTestEnv;
using testing_support::TestSecretStore;

namespace {

// The username is derived from the id, so "acc-1" gets "user-acc-1". A null createdAt leaves the
// creation time empty; tests that care about order pass a timestamp.
SipAccountModel model(const std::string& id, const char* createdAt = nullptr) {
  SipAccount a;
  a.id = id;
  a.domain = "pbx.example.org";
  a.username = "user-" + id;
  std::optional<VelkiraDateTime> created;
  if (createdAt) created = VelkiraDateTime::tryParse(createdAt);
  return SipAccountModel(a, true, std::nullopt, created);
}

// Vault texts compared as unordered JSON objects.
using Json = nlohmann::json;
// A missing entry becomes a null Json, which equals no object, so a comparison against expected
// passwords fails cleanly instead of dereferencing an empty optional. Text that is not JSON makes
// parse throw.
Json vaultOf(const std::optional<std::string>& text) {
  return text ? Json::parse(*text) : Json();
}

// Shared fixture: one storage environment, two secret stores and a repository built on demand. The
// stores are shared pointers, so a test can keep steering a store (hold, refuse, inspect) after
// the repository has been built on it.
struct AccountRepositoryTest : ::testing::Test {
  // Builds on whatever keyring and plain point to at this moment. Tests call it again after
  // replacing a store, and also to drop what the previous repository held in memory, as a program
  // restart would.
  void makeRepository() { repo = AccountRepository::create(keyring, plain); }
  // The repository is built on first use, which leaves a test free to seed the stores or set their
  // refusal flags before anything reads them.
  AccountRepository& repository() {
    if (!repo) makeRepository();
    return *repo;
  }

  // An empty optional means no password was found. That differs from an empty string, which is a
  // value found in the vault.
  std::optional<std::string> password(const std::string& id) {
    return awaitTask(repository().readPassword(id));
  }
  // The default of no password leaves a stored one alone, whereas an empty string takes it away.
  // Tests that need only a row therefore omit the second argument.
  Result<void> save(SipAccountModel m, std::optional<std::string> pw = std::nullopt) {
    return awaitTask(repository().save(std::move(m), std::move(pw)));
  }
  // Queries the database file directly, so the answer does not depend on the repository under
  // test. Call settle() first. Sorting by id makes the result independent of the order of the
  // saves.
  std::vector<std::string> storedIds() {
    std::vector<std::string> ids;
    for (const auto& row : StorageTestEnv::query(env.db("tavrin_settings.db"),
                                                 "SELECT id FROM sip_accounts ORDER BY id")) {
      ids.push_back(row[0]);
    }
    return ids;
  }

  // Declared first so that it is constructed before the stores and the repository pointer and
  // destroyed after them; members are destroyed in reverse order.
  StorageTestEnv env;
  std::shared_ptr<TestSecretStore> keyring = std::make_shared<TestSecretStore>();
  std::shared_ptr<TestSecretStore> plain = std::make_shared<TestSecretStore>();
  std::shared_ptr<AccountRepository> repo;
};

}  // namespace

TEST_F(AccountRepositoryTest, SaveWritesTheRowAndThePasswordOnlyIntoTheVault) {
  ASSERT_TRUE(save(model("acc-1"), "clave-uno").isSuccess());
  StorageTestEnv::settle();
  EXPECT_EQ(storedIds(), std::vector<std::string>{"acc-1"});
  const auto rows =
      StorageTestEnv::query(env.db("tavrin_settings.db"), "SELECT data FROM sip_accounts");
  // Searches the whole serialized row, so the password would be caught under any member name, not
  // just an expected one.
  EXPECT_EQ(rows[0][0].find("clave-uno"), std::string::npos) << "no password in the table";
  EXPECT_TRUE(vaultOf(keyring->entry("sip_passwords")) == Json({{"acc-1", "clave-uno"}}));
  EXPECT_TRUE(plain->entries().empty());
  EXPECT_TRUE(password("acc-1") == std::optional<std::string>("clave-uno"));
}

TEST_F(AccountRepositoryTest, SaveChangesThePasswordOnlyWhenOneIsGiven) {
  struct Case {
    const char* name;
    std::optional<std::string> given;
    std::optional<std::string> expected;
    bool vaultWritten;
  } cases[] = {
      {"a new password replaces the old", "nueva", "nueva", true},
      {"an empty password removes it", "", std::nullopt, true},
      {"no password leaves it", std::nullopt, "vieja", false},
  };
  // The database is not reset between cases: the first save inserts the acc-1 row and the later
  // ones update it. The keyring is replaced, so writes counted in one case do not leak into the
  // next.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    keyring = std::make_shared<TestSecretStore>();
    // Seeding with put does not count as a vault write; otherwise the third case could not expect
    // vaultWrites to be empty.
    keyring->put("sip_passwords", R"({"acc-1":"vieja","acc-2":"otra"})");
    makeRepository();
    ASSERT_TRUE(save(model("acc-1"), c.given).isSuccess());
    EXPECT_TRUE(password("acc-1") == c.expected);
    // The vault is one shared object, so changing one account's password rewrites the text that
    // also holds the others. The acc-2 entry shows that nothing else is lost on the way.
    EXPECT_TRUE(password("acc-2") == std::optional<std::string>("otra"));
    EXPECT_EQ(!keyring->vaultWrites.empty(), c.vaultWritten);
    Json expected = {{"acc-2", "otra"}};
    // For "nueva" the expected vault is acc-1 "nueva" with acc-2 "otra"; for the empty password
    // acc-1 has no member at all, rather than an empty one.
    if (c.expected) expected["acc-1"] = *c.expected;
    EXPECT_TRUE(vaultOf(keyring->entry("sip_passwords")) == expected);
  }
}

TEST_F(AccountRepositoryTest, RemovingTheLastPasswordDeletesTheEntry) {
  ASSERT_TRUE(save(model("acc-1"), "clave").isSuccess());
  ASSERT_TRUE(keyring->entry("sip_passwords"));
  ASSERT_TRUE(save(model("acc-1"), "").isSuccess());
  EXPECT_FALSE(keyring->entry("sip_passwords"));
  // The one write counted here is the first save's. Clearing the last password must not add a
  // second one.
  EXPECT_EQ(keyring->vaultWrites.size(), 1u) << "deleted, never written as {}";
  // Clearing a password also removes the older per-account entry, as the last step. If that entry
  // stayed, a later read would find it and bring the cleared password back.
  EXPECT_EQ(keyring->operations.back(), "remove sip_password_acc-1");
}

TEST_F(AccountRepositoryTest, LoadAllGivesTheAccountsOldestFirst) {
  // Saved so that the table's newest-updated-first order is not the creation order.
  ASSERT_TRUE(save(model("mid", "2024-06-01T00:00:00.000")).isSuccess());
  ASSERT_TRUE(save(model("old", "2023-01-01T00:00:00.000")).isSuccess());
  ASSERT_TRUE(save(model("new", "2025-01-01T00:00:00.000")).isSuccess());
  // Saving "old" again makes it the newest update: the table order becomes old, new, mid, while
  // the creation order is old, mid, new. A load that just kept the table order would fail here.
  ASSERT_TRUE(save(model("old", "2023-01-01T00:00:00.000")).isSuccess());

  // Restarting storage and rebuilding the repository makes the list come from what was stored, not
  // from models kept in memory by the saves.
  env.restart();
  makeRepository();
  const auto loaded = awaitTask(repository().loadAll());
  ASSERT_TRUE(loaded.isSuccess()) << loaded.toString();
  std::vector<std::string> ids;
  const auto models = *loaded.valueOrNull();
  for (const auto& m : models) ids.push_back(m.id());
  EXPECT_EQ(ids, (std::vector<std::string>{"old", "mid", "new"}));
}

TEST_F(AccountRepositoryTest, UnreadableRowsAreLeftOutAndAsTheyAreAndOneEntryNamesThem) {
  ASSERT_TRUE(save(model("acc-1")).isSuccess());
  StorageTestEnv::settle();
  // One row without the account's domain and username, one that is not JSON.
  StorageTestEnv::query(env.db("tavrin_settings.db"),
                        "INSERT INTO sip_accounts (id, data, updated_at) VALUES "
                        "('acc-2', '{\"id\":\"acc-2\",\"account\":{\"id\":\"acc-2\"}}', "
                        "'2025-01-01T00:00:00.000'), "
                        "('acc-3', 'no es JSON', '2025-01-01T00:00:00.000')");
  // Taken after the bad rows go in and compared again at the end, including updated_at, so a load
  // that repaired, deleted or merely touched a row would show.
  const auto rowsBefore = StorageTestEnv::query(env.db("tavrin_settings.db"),
                                                "SELECT id, data, updated_at FROM sip_accounts "
                                                "ORDER BY id");
  // Started after the setup, so the count of error lines below covers the load alone.
  testing_support::LogWatch log;
  const auto loaded = awaitTask(repository().loadAll());
  ASSERT_TRUE(loaded.isSuccess()) << loaded.toString();
  ASSERT_EQ(loaded.valueOrNull()->size(), 1u);
  EXPECT_EQ(loaded.valueOrNull()->front().id(), "acc-1");
  const auto errors = log.lines("Error");
  // Two bad rows give one entry: it names the database file and lists both ids, rather than
  // logging once per row.
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find(env.db("tavrin_settings.db").string()), std::string::npos) << errors[0];
  EXPECT_NE(errors[0].find("acc-2, acc-3"), std::string::npos) << errors[0];
  EXPECT_EQ(errors[0].find("no es JSON"), std::string::npos) << "the row's data is not quoted";
  StorageTestEnv::settle();
  EXPECT_EQ(StorageTestEnv::query(env.db("tavrin_settings.db"),
                                  "SELECT id, data, updated_at FROM sip_accounts ORDER BY id"),
            rowsBefore);
}

TEST_F(AccountRepositoryTest, ADatabaseThatCannotBeReadFailsTheLoadAndIsNamed) {
  // Lets pending storage work finish before the file is overwritten from outside.
  StorageTestEnv::settle();
  // Replaces the content with 4096 letters, which no longer form a database. The stream is a
  // temporary, so the file is flushed and closed at the end of this statement, before the restart
  // below.
  std::ofstream(env.db("tavrin_settings.db"), std::ios::binary | std::ios::trunc)
      << std::string(4096, 'Z');
  env.restart();
  testing_support::LogWatch log;
  const auto loaded = awaitTask(repository().loadAll());
  ASSERT_TRUE(loaded.isError());
  EXPECT_EQ(loaded.failure()->kind(), FailureKind::storage);
  EXPECT_EQ(loaded.failure()->message(), "No se pudieron leer las cuentas");
  // The message is the fixed text for the user; the cause carries the underlying detail
  // separately, so both have to be filled.
  EXPECT_FALSE(loaded.failure()->cause().empty());
  const auto errors = log.lines("Error");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find(env.db("tavrin_settings.db").string()), std::string::npos) << errors[0];
}

TEST_F(AccountRepositoryTest, DeleteRemovesTheRowThePasswordAndTheLegacyEntry) {
  ASSERT_TRUE(save(model("acc-1"), "uno").isSuccess());
  ASSERT_TRUE(save(model("acc-2"), "dos").isSuccess());
  // Puts an older per-account entry beside the vault entry for the same id. Deleting just the
  // vault member would leave this one, and the next read would move it back into the vault.
  keyring->put("sip_password_acc-1", "legada-9f");

  ASSERT_TRUE(awaitTask(repository().remove("acc-1")).isSuccess());
  StorageTestEnv::settle();
  EXPECT_EQ(storedIds(), std::vector<std::string>{"acc-2"});
  EXPECT_TRUE(vaultOf(keyring->entry("sip_passwords")) == Json({{"acc-2", "dos"}}));
  EXPECT_FALSE(keyring->entry("sip_password_acc-1"));
  EXPECT_FALSE(password("acc-1"));
}

TEST_F(AccountRepositoryTest, TwoQuickWritesRunOneAfterTheOtherAndTheSecondHoldsBoth) {
  (void)password("warm-up");  // the vault is loaded
  // Set after the vault has been read, so the single held call awaited below is the first save's
  // write and not a load.
  keyring->hold = true;
  auto first = repository().save(model("acc-1"), "uno");
  auto second = repository().save(model("acc-2"), "dos");
  ASSERT_TRUE(testing_support::runUntil([&] { return keyring->heldCount() == 1; }));
  // Keeps the loop running for a while so that a second write, if it were not queued, would have
  // time to reach the store. Without this the next check could pass simply because nothing had run
  // yet.
  testing_support::runFor(20);
  EXPECT_EQ(keyring->heldCount(), 1u) << "the second write waits for the first";
  // A write is recorded when it reaches the store, even while it is held, so this count includes
  // the first save's unfinished write.
  EXPECT_EQ(keyring->vaultWrites.size(), 1u);

  // With hold still set, this frees the first write and the second is held in its turn. Hold is
  // then cleared before the second release, so that follow-up calls to the store are not held as
  // well.
  keyring->releaseAll();
  ASSERT_TRUE(testing_support::runUntil([&] { return keyring->vaultWrites.size() == 2; }));
  keyring->hold = false;
  keyring->releaseAll();
  EXPECT_TRUE(awaitTask(first).isSuccess());
  EXPECT_TRUE(awaitTask(second).isSuccess());

  // No two calls were ever active in the store at once.
  EXPECT_EQ(keyring->maxActive, 1);
  ASSERT_EQ(keyring->vaultWrites.size(), 2u);
  EXPECT_TRUE(Json::parse(keyring->vaultWrites[0]) == Json({{"acc-1", "uno"}}));
  // The second text carries both passwords because it is built from the vault as the first save
  // left it. Two writes built from the same starting vault would lose "uno".
  EXPECT_TRUE(Json::parse(keyring->vaultWrites[1]) == Json({{"acc-1", "uno"}, {"acc-2", "dos"}}));
}

TEST_F(AccountRepositoryTest, EachWriteHearsOnlyOfItsOwnFailure) {
  (void)password("warm-up");
  keyring->hold = true;
  // The refusal is in place when the first write arrives and lifted while that write is held. The
  // first save still fails, so the outcome belongs to the write itself and not to the state of the
  // store at release.
  keyring->refuseWrites = true;
  auto first = repository().save(model("acc-1"), "uno");
  ASSERT_TRUE(testing_support::runUntil([&] { return keyring->heldCount() == 1; }));
  keyring->refuseWrites = false;
  auto second = repository().save(model("acc-2"), "dos");
  // Cleared before releaseAll so that the second save's write passes straight through and the two
  // awaits below can finish.
  keyring->hold = false;
  keyring->releaseAll();

  const auto r1 = awaitTask(first);
  const auto r2 = awaitTask(second);
  ASSERT_TRUE(r1.isError());
  EXPECT_EQ(r1.failure()->kind(), FailureKind::keychain);
  EXPECT_TRUE(r2.isSuccess()) << r2.toString();
  // The second write must not carry "uno" along: a refused password may not linger in the
  // in-memory vault, or the next successful save would store it after its owner had been told it
  // failed.
  EXPECT_TRUE(vaultOf(keyring->entry("sip_passwords")) == Json({{"acc-2", "dos"}}))
      << "the refused save kept nothing";
  StorageTestEnv::settle();
  EXPECT_EQ(storedIds(), std::vector<std::string>{"acc-2"});
}

// Both or neither: a refused password keeps no row, and a refused removal
// keeps the row and the password.
TEST_F(AccountRepositoryTest, AKeyringThatRefusesGivesAKeychainFailureAndKeepsNothing) {
  // Gives the test a line with a stored password, on which a refused edit and a refused removal
  // can then be tried.
  ASSERT_TRUE(save(model("acc-0"), "cero").isSuccess());
  keyring->refuseWrites = true;
  const auto r = save(model("acc-1"), "secreta");
  ASSERT_TRUE(r.isError());
  EXPECT_EQ(r.failure()->kind(), FailureKind::keychain);
  EXPECT_EQ(r.failure()->message(), "El llavero del sistema no deja guardar la contraseña");
  EXPECT_FALSE(r.failure()->cause().empty());
  StorageTestEnv::settle();
  EXPECT_EQ(storedIds(), std::vector<std::string>{"acc-0"}) << "no row without its password";
  EXPECT_FALSE(password("acc-1")) << "nor a password in memory the store did not take";

  // An edited line whose new password is refused keeps its old one.
  const auto edited = save(model("acc-0"), "otra");
  ASSERT_TRUE(edited.isError());
  EXPECT_EQ(password("acc-0"), "cero");

  // Writes are still refused from above, so the vault can now be neither rewritten nor deleted.
  // The removal is reported as a storage failure although the keyring is what refused, because the
  // operation is about the account.
  keyring->refuseRemoves = true;
  const auto d = awaitTask(repository().remove("acc-0"));
  ASSERT_TRUE(d.isError());
  EXPECT_EQ(d.failure()->kind(), FailureKind::storage);
  EXPECT_EQ(d.failure()->message(), "No se pudo borrar la cuenta");
  StorageTestEnv::settle();
  EXPECT_EQ(storedIds(), std::vector<std::string>{"acc-0"});
  EXPECT_EQ(password("acc-0"), "cero");
  // The diagnostic text may describe the refusal but must not contain the password that was being
  // saved.
  EXPECT_EQ(testing_support::diagnosticText().find("secreta"), std::string::npos);
}

TEST_F(AccountRepositoryTest, ALegacyPasswordIsMovedIntoTheVault) {
  // The older layout kept one entry per account, named by its id. A read that finds no vault
  // member falls back to it.
  keyring->put("sip_password_acc-1", "legada-9f");
  EXPECT_TRUE(password("acc-1") == std::optional<std::string>("legada-9f"));
  EXPECT_TRUE(vaultOf(keyring->entry("sip_passwords")) == Json({{"acc-1", "legada-9f"}}));
  EXPECT_FALSE(keyring->entry("sip_password_acc-1"));

  // Cleared so that the empty list below proves the second read came from the vault already in
  // memory, without asking the store again.
  keyring->operations.clear();
  EXPECT_TRUE(password("acc-1") == std::optional<std::string>("legada-9f"));
  EXPECT_TRUE(keyring->operations.empty()) << "found in the vault now";
  EXPECT_FALSE(password("acc-2")) << "no password anywhere";
}

TEST_F(AccountRepositoryTest, ALegacyPasswordThatCannotBeMovedIsStillReturned) {
  keyring->put("sip_password_acc-1", "legada-9f");
  // Reads still work, so the password is found, but it cannot be copied into the vault. The older
  // entry must then survive, since it is the one stored copy; it may be removed just after a
  // successful vault write.
  keyring->refuseWrites = true;
  EXPECT_TRUE(password("acc-1") == std::optional<std::string>("legada-9f"));
  EXPECT_TRUE(keyring->entry("sip_password_acc-1")) << "the legacy entry stays";
  EXPECT_FALSE(keyring->entry("sip_passwords"));
  EXPECT_EQ(testing_support::diagnosticText().find("legada-9f"), std::string::npos);
}

TEST_F(AccountRepositoryTest, VaultMembersAreReadAsText) {
  // A number is read as its text, so 1234 becomes "1234" instead of being dropped or failing the
  // whole vault.
  keyring->put("sip_passwords", R"({"acc-1":1234,"acc-2":"dos","acc-3":""})");
  EXPECT_TRUE(password("acc-1") == std::optional<std::string>("1234"));
  EXPECT_TRUE(password("acc-2") == std::optional<std::string>("dos"));
  EXPECT_TRUE(password("acc-3") == std::optional<std::string>(""))
      << "a value found in the vault, even an empty one, is the answer";
}

TEST_F(AccountRepositoryTest, AVaultEntryThatIsNotAnObjectLoadsEmptyAndIsReplaced) {
  // The first text is cut short and does not parse; the second is valid JSON but an array. Both
  // count as a vault without passwords, so the next save may replace them. That is unlike a store
  // that cannot be read, whose entry has to be left alone.
  for (const char* text : {"{\"acc-1\":\"clave-rota", "[\"acc-1\"]"}) {
    SCOPED_TRACE(text);
    keyring = std::make_shared<TestSecretStore>();
    keyring->put("sip_passwords", text);
    makeRepository();
    EXPECT_FALSE(password("acc-1"));
    ASSERT_TRUE(save(model("acc-2"), "dos").isSuccess());
    EXPECT_TRUE(vaultOf(keyring->entry("sip_passwords")) == Json({{"acc-2", "dos"}}));
  }
  // The broken text holds a password fragment, so the diagnostics must not quote what failed to
  // parse.
  EXPECT_EQ(testing_support::diagnosticText().find("clave-rota"), std::string::npos);
}

// A keyring that starts after the program: asked again at every use until it
// answers; meanwhile every operation that would write the vault or remove a
// line is refused whole, saying why.
TEST_F(AccountRepositoryTest, AStoreThatCannotBeReadIsAskedAgainAndNeverWrittenOver) {
  ASSERT_TRUE(save(model("acc-1"), "uno").isSuccess());
  ASSERT_TRUE(save(model("acc-3"), "tres").isSuccess());
  // Kept as raw text, so the comparisons below notice any rewrite, even one that would leave the
  // same JSON members.
  const std::string stored = keyring->entries().at("sip_passwords");
  keyring->refuseReads = true;
  keyring->reach = tavrin::SecretStoreReach::notAnswering;
  makeRepository();  // the next start, before the keyring runs
  EXPECT_FALSE(password("acc-1"));
  EXPECT_FALSE(awaitTask(repository().vaultReadable()));

  // Each operation is stored as a function so that it runs inside the loop, under its own trace
  // and with the keyring already down. Saves fail as keychain failures and the removal as a
  // storage failure, yet they share one code that marks the vault as unreadable.
  struct Refusal {
    const char* name;
    std::function<Result<void>()> run;
    FailureKind kind;
    std::string message;
  } refusals[] = {
      {"a new line", [&] { return save(model("acc-2"), "dos"); }, FailureKind::keychain,
       tavrin::keyringRefusal(tavrin::VaultOperation::save, tavrin::KeyringReach::silent)},
      {"a password taken back", [&] { return save(model("acc-1"), ""); }, FailureKind::keychain,
       tavrin::keyringRefusal(tavrin::VaultOperation::save, tavrin::KeyringReach::silent)},
      {"a removal", [&] { return awaitTask(repository().remove("acc-3")); }, FailureKind::storage,
       tavrin::keyringRefusal(tavrin::VaultOperation::removal, tavrin::KeyringReach::silent)},
  };
  for (const auto& c : refusals) {
    SCOPED_TRACE(c.name);
    const Result<void> r = c.run();
    ASSERT_TRUE(r.isError());
    EXPECT_EQ(r.failure()->kind(), c.kind);
    EXPECT_EQ(r.failure()->message(), c.message);
    EXPECT_EQ(r.failure()->code(), std::optional<std::string>(PasswordVault::kVaultUnreadableCode));
    EXPECT_EQ(keyring->entries().at("sip_passwords"), stored)
        << "the vault it could not read is not replaced";
  }
  StorageTestEnv::settle();
  // The refused new line left no row for acc-2, and the refused removal kept the row for acc-3.
  EXPECT_EQ(storedIds(), (std::vector<std::string>{"acc-1", "acc-3"}));
  // An unreachable keyring does not make the repository fall back to the plain store by itself;
  // that takes an explicit switch.
  EXPECT_FALSE(awaitTask(repository().plainStorage()));
  EXPECT_TRUE(plain->vaultWrites.empty());

  // The repository is deliberately not rebuilt here: the same instance has to read the vault again
  // after its earlier failures.
  keyring->refuseReads = false;
  EXPECT_TRUE(awaitTask(repository().vaultReadable()));
  EXPECT_EQ(password("acc-1"), "uno") << "read once the keyring answers";
  EXPECT_FALSE(password("acc-2"));
  // "otra" replaces "tres" while "uno" stays, so the save was merged into the vault that was read
  // late, not into an empty one.
  ASSERT_TRUE(save(model("acc-3"), "otra").isSuccess());
  EXPECT_TRUE(vaultOf(keyring->entry("sip_passwords")) ==
              Json({{"acc-1", "uno"}, {"acc-3", "otra"}}));
}

// A desktop with no keyring at all, on the first line's save: with no line
// there is nothing in the keyring to lose, and the file can be chosen.
TEST_F(AccountRepositoryTest, AFolderWithoutLinesMayLeaveAKeyringThatDoesNotAnswer) {
  keyring->refuseReads = true;
  keyring->refuseWrites = true;
  keyring->refuseRemoves = true;
  ASSERT_TRUE(awaitTask(repository().setPlainStorage(true)).isSuccess());
  ASSERT_TRUE(save(model("acc-1"), "uno").isSuccess());
  EXPECT_TRUE(vaultOf(plain->entry("sip_passwords")) == Json({{"acc-1", "uno"}}));
  EXPECT_TRUE(keyring->vaultWrites.empty());
}

TEST_F(AccountRepositoryTest, TheModeIsPlainOnlyForABooleanTrue) {
  struct Case {
    const char* name;
    std::optional<VelkiraJson> stored;
    bool plain;
  } cases[] = {
      {"absent", std::nullopt, false},
      {"true", VelkiraJson{{"plain", true}}, true},
      {"false", VelkiraJson{{"plain", false}}, false},
      {"text", VelkiraJson{{"plain", "true"}}, false},
      {"number", VelkiraJson{{"plain", 1}}, false},
      {"no member", VelkiraJson::object(), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the setting left by the previous case, so that "absent" is really absent. The
    // repository is then rebuilt to look at the new value from the start.
    awaitTask(VelkiraStorage::remove(tavrin::kPasswordStorageKey));
    if (c.stored) awaitTask(VelkiraStorage::setJson(tavrin::kPasswordStorageKey, *c.stored));
    makeRepository();
    EXPECT_EQ(awaitTask(repository().plainStorage()), c.plain);
  }
  // A bare text instead of a JSON object is one more malformed value, and it too must leave the
  // keyring in force.
  awaitTask(VelkiraStorage::set(tavrin::kPasswordStorageKey, std::string("plain")));
  makeRepository();
  EXPECT_FALSE(awaitTask(repository().plainStorage()));

  // In plain mode the vault lives in the plain store.
  awaitTask(VelkiraStorage::setJson(tavrin::kPasswordStorageKey, VelkiraJson{{"plain", true}}));
  plain->put("sip_passwords", R"({"acc-1":"del-archivo"})");
  makeRepository();
  EXPECT_TRUE(password("acc-1") == std::optional<std::string>("del-archivo"));
  ASSERT_TRUE(save(model("acc-2"), "dos").isSuccess());
  EXPECT_FALSE(keyring->entry("sip_passwords"));
  EXPECT_TRUE(vaultOf(plain->entry("sip_passwords")) ==
              Json({{"acc-1", "del-archivo"}, {"acc-2", "dos"}}));
}

TEST_F(AccountRepositoryTest, SwitchingToTheModeInForceWritesNothing) {
  keyring->put("sip_passwords", R"({"acc-1":"uno"})");
  EXPECT_TRUE(awaitTask(repository().setPlainStorage(false)).isSuccess());
  EXPECT_TRUE(plain->operations.empty());
  EXPECT_TRUE(keyring->vaultWrites.empty());
  // The keyring is the default when nothing is recorded, and asking for the mode already in force
  // must not record it either.
  EXPECT_FALSE(awaitTask(VelkiraStorage::getJson(tavrin::kPasswordStorageKey)));
}

TEST_F(AccountRepositoryTest, SwitchingMovesTheVaultAndRecordsTheMode) {
  ASSERT_TRUE(save(model("acc-1"), "uno").isSuccess());
  ASSERT_TRUE(awaitTask(repository().setPlainStorage(true)).isSuccess());
  StorageTestEnv::settle();
  EXPECT_TRUE(vaultOf(plain->entry("sip_passwords")) == Json({{"acc-1", "uno"}}));
  EXPECT_FALSE(keyring->entry("sip_passwords"));
  EXPECT_TRUE(awaitTask(repository().plainStorage()));
  EXPECT_TRUE(awaitTask(VelkiraStorage::getJson(tavrin::kPasswordStorageKey)) ==
              VelkiraJson({{"plain", true}}));

  // Later writes go to the new store; the next run starts there too.
  ASSERT_TRUE(save(model("acc-2"), "dos").isSuccess());
  EXPECT_FALSE(keyring->entry("sip_passwords"));
  // Storage is reopened and the repository rebuilt, so both the mode and the password below come
  // from what was saved.
  env.restart();
  makeRepository();
  EXPECT_TRUE(awaitTask(repository().plainStorage()));
  EXPECT_TRUE(password("acc-2") == std::optional<std::string>("dos"));

  // The way back moves the whole vault, including acc-2, which was saved after the first switch
  // and had not been in the keyring before.
  ASSERT_TRUE(awaitTask(repository().setPlainStorage(false)).isSuccess());
  EXPECT_TRUE(vaultOf(keyring->entry("sip_passwords")) ==
              Json({{"acc-1", "uno"}, {"acc-2", "dos"}}));
  EXPECT_FALSE(plain->entry("sip_passwords"));
}

TEST_F(AccountRepositoryTest, SwitchingWithAnEmptyVaultOnlyRecordsTheModeAndClearsTheOldStore) {
  ASSERT_TRUE(awaitTask(repository().setPlainStorage(true)).isSuccess());
  // Nothing is written; whatever an earlier run left there is removed.
  EXPECT_EQ(plain->operations, std::vector<std::string>{"remove sip_passwords"});
  EXPECT_TRUE(plain->vaultWrites.empty());
  // The store being left is cleaned as the last step even though the vault was empty, so no stale
  // entry remains there.
  EXPECT_EQ(keyring->operations.back(), "remove sip_passwords");
  EXPECT_TRUE(awaitTask(VelkiraStorage::getJson(tavrin::kPasswordStorageKey)) ==
              VelkiraJson({{"plain", true}}));
}

TEST_F(AccountRepositoryTest, ASwitchThatCannotWriteTheNewStoreChangesNothing) {
  struct Case {
    bool toPlain;
    FailureKind kind;
    const char* message;
  } cases[] = {
      {true, FailureKind::storage, "No se pudo cambiar dónde se guardan las contraseñas"},
      {false, FailureKind::keychain, tavrin::kKeyringSwitchRefused},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    // Records the opposite mode directly, so each case starts from the store it is about to leave
    // without performing a switch first. With toPlain true, that is the keyring.
    awaitTask(
        VelkiraStorage::setJson(tavrin::kPasswordStorageKey, VelkiraJson{{"plain", !c.toPlain}}));
    keyring = std::make_shared<TestSecretStore>();
    plain = std::make_shared<TestSecretStore>();
    // Bound after the stores are replaced; references taken earlier would point into the previous
    // case's stores.
    auto& from = c.toPlain ? *keyring : *plain;
    auto& to = c.toPlain ? *plain : *keyring;
    from.put("sip_passwords", R"({"acc-1":"uno"})");
    to.refuseWrites = true;
    makeRepository();

    const auto r = awaitTask(repository().setPlainStorage(c.toPlain));
    ASSERT_TRUE(r.isError());
    EXPECT_EQ(r.failure()->kind(), c.kind);
    EXPECT_EQ(r.failure()->message(), c.message);
    // Both views of the mode are checked, the one the repository reports and the recorded one,
    // since a half-done switch could leave them disagreeing.
    EXPECT_EQ(awaitTask(repository().plainStorage()), !c.toPlain);
    EXPECT_TRUE(awaitTask(VelkiraStorage::getJson(tavrin::kPasswordStorageKey)) ==
                VelkiraJson({{"plain", !c.toPlain}}));
    EXPECT_TRUE(from.entry("sip_passwords")) << "the old entry stays";
  }
}

TEST_F(AccountRepositoryTest, APasswordSavedWhileTheVaultMovesEndsUpInTheNewStore) {
  ASSERT_TRUE(save(model("acc-1"), "uno").isSuccess());
  plain->hold = true;
  auto switching = repository().setPlainStorage(true);
  // The save must start while the switch is in the middle of writing the new store; started
  // earlier, it would not test the overlap.
  ASSERT_TRUE(testing_support::runUntil([&] { return plain->heldCount() == 1; }));
  auto saving = repository().save(model("acc-2"), "dos");
  testing_support::runFor(20);
  // The one keyring write is acc-1's. Had the second save gone there now, its password would sit
  // in the entry that the switch removes when it finishes.
  EXPECT_EQ(keyring->vaultWrites.size(), 1u) << "the save waits for the switch";
  plain->hold = false;
  plain->releaseAll();
  EXPECT_TRUE(awaitTask(switching).isSuccess());
  EXPECT_TRUE(awaitTask(saving).isSuccess());
  EXPECT_TRUE(vaultOf(plain->entry("sip_passwords")) == Json({{"acc-1", "uno"}, {"acc-2", "dos"}}));
  EXPECT_FALSE(keyring->entry("sip_passwords"));
}

TEST_F(AccountRepositoryTest, TwoSwitchesToTheSameModeLeaveTheVaultInPlace) {
  ASSERT_TRUE(save(model("acc-1"), "uno").isSuccess());
  plain->hold = true;
  auto first = repository().setPlainStorage(true);
  auto second = repository().setPlainStorage(true);
  ASSERT_TRUE(testing_support::runUntil([&] { return plain->heldCount() == 1; }));
  plain->hold = false;
  plain->releaseAll();
  EXPECT_TRUE(awaitTask(first).isSuccess());
  EXPECT_TRUE(awaitTask(second).isSuccess());
  // Leaves time for any late cleanup by the second switch. Treating the plain store as the old one
  // and clearing it would delete the vault that was just moved.
  testing_support::runFor(20);
  EXPECT_TRUE(vaultOf(plain->entry("sip_passwords")) == Json({{"acc-1", "uno"}}));
  // One write means that the second request, once its turn came, found the mode already in force
  // and moved nothing.
  EXPECT_EQ(plain->vaultWrites.size(), 1u);
}

// The switch back to the keyring takes the keyring's copy into the file
// first; a file that cannot take it is the file's failure, told as the
// switch's, never as the keyring's refusal.
TEST_F(AccountRepositoryTest, AFileThatCannotTakeTheKeyringsCopyIsToldAsTheFilesFailure) {
  // Saves rows without passwords, so that the ids in the seeded vault belong to existing lines.
  for (const char* id : {"acc-1", "acc-2"}) ASSERT_TRUE(save(model(id)).isSuccess());
  keyring->put("sip_passwords", R"({"acc-1":"uno","acc-2":"dos"})");
  keyring->refuseReads = keyring->refuseWrites = keyring->refuseRemoves = true;
  keyring->reach = tavrin::SecretStoreReach::notAnswering;
  makeRepository();
  // Succeeds with the keyring down: the vault there can be neither read nor removed, so it stays
  // behind as a copy to be taken in later.
  ASSERT_TRUE(awaitTask(repository().setPlainStorage(true)).isSuccess());
  keyring->refuseReads = keyring->refuseWrites = keyring->refuseRemoves = false;
  // The roles are now reversed: the keyring answers again and the file refuses, so the failure has
  // to come from the step that brings the copy into the file.
  plain->refuseWrites = true;
  const Result<void> back = awaitTask(repository().setPlainStorage(false));
  ASSERT_TRUE(back.isError());
  EXPECT_EQ(back.failure()->kind(), FailureKind::storage);
  EXPECT_EQ(back.failure()->message(), PasswordVault::kSwitchFailedMessage);
  EXPECT_EQ(repository().keyringState().reach, tavrin::KeyringReach::answering)
      << "the keyring answered: nothing is told of it";
  EXPECT_TRUE(awaitTask(repository().plainStorage()));
  // Compared as exact text, not as JSON, so the entry must not have been rewritten at all.
  EXPECT_EQ(keyring->entry("sip_passwords"),
            std::optional<std::string>(R"({"acc-1":"uno","acc-2":"dos"})"))
      << "the copy stays where it is";
}

// The keyring's failures told for what they are: one that refuses, one that
// went away in the middle of the session, and one that left the bus after
// it answered in this run: not running any more (not "no keyring here").
TEST_F(AccountRepositoryTest, AKeyringWriteFailureIsToldByHowFarItGot) {
  struct Case {
    tavrin::SecretStoreReach reach;
    std::string message;
    bool withCode;
  } cases[] = {
      {tavrin::SecretStoreReach::refused, tavrin::kKeyringWriteRefused, false},
      {tavrin::SecretStoreReach::notAnswering,
       tavrin::keyringRefusal(tavrin::VaultOperation::save, tavrin::KeyringReach::silent), true},
      {tavrin::SecretStoreReach::absent,
       tavrin::keyringRefusal(tavrin::VaultOperation::save, tavrin::KeyringReach::stopped), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    keyring = std::make_shared<TestSecretStore>();
    makeRepository();
    // This successful save also establishes that the keyring has answered in this run. That is why
    // a later absence is told as stopped instead of as no keyring at all.
    ASSERT_TRUE(save(model("acc-1"), "uno").isSuccess());
    keyring->reach = c.reach;
    keyring->refuseWrites = true;
    const auto r = save(model("acc-1"), "otra");
    ASSERT_TRUE(r.isError());
    EXPECT_EQ(r.failure()->kind(), FailureKind::keychain);
    EXPECT_EQ(r.failure()->message(), c.message);
    // A plain refusal has no code; the two cases in which the keyring cannot be reached do, so
    // callers can tell them apart without comparing messages.
    EXPECT_EQ(r.failure()->code().has_value(), c.withCode);
    EXPECT_EQ(password("acc-1"), "uno");
  }
}

// The file chosen while the keyring does not answer (or is not there): the
// keyring's item stays untouched; the first time the keyring answers, its
// passwords of lines that have none in the file come in, what the operator
// typed or cleared meanwhile stays as typed, and the keyring's copy goes.
TEST_F(AccountRepositoryTest, TheFileChosenWhileTheKeyringIsDownTakesInItsCopyWhenItAnswers) {
  for (auto reach : {tavrin::SecretStoreReach::notAnswering, tavrin::SecretStoreReach::absent}) {
    SCOPED_TRACE(static_cast<int>(reach));
    // Puts the second round back in keyring mode, as the first one ends with the plain store
    // recorded.
    awaitTask(VelkiraStorage::remove(tavrin::kPasswordStorageKey));
    keyring = std::make_shared<TestSecretStore>();
    plain = std::make_shared<TestSecretStore>();
    makeRepository();
    for (const char* id : {"acc-1", "acc-2", "acc-3", "acc-4"}) {
      ASSERT_TRUE(save(model(id)).isSuccess());
    }
    // Each id covers one outcome: acc-1 will be retyped, acc-2 cleared, acc-3 has no password here
    // and gets one in the file, and acc-4 is known to the keyring alone.
    const std::string held = R"({"acc-1":"uno","acc-2":"dos","acc-4":"cuatro"})";
    keyring->put("sip_passwords", held);
    keyring->reach = reach;
    keyring->refuseReads = keyring->refuseWrites = keyring->refuseRemoves = true;
    makeRepository();  // the next start, the keyring down

    ASSERT_TRUE(awaitTask(repository().setPlainStorage(true)).isSuccess());
    ASSERT_TRUE(save(model("acc-1"), "nueva").isSuccess()) << "typed meanwhile";
    // The clearing has to be remembered, not just applied: the file has no acc-2 member either
    // way, and without a record of it the later merge would bring "dos" back.
    ASSERT_TRUE(save(model("acc-2"), "").isSuccess()) << "cleared meanwhile";
    ASSERT_TRUE(save(model("acc-3"), "tres").isSuccess());
    EXPECT_EQ(keyring->entries().at("sip_passwords"), held) << "never written over";
    EXPECT_FALSE(password("acc-4")) << "not known until the keyring answers";

    makeRepository();  // a restart in between remembers the copy
    EXPECT_TRUE(awaitTask(repository().plainStorage()));
    keyring->refuseReads = keyring->refuseWrites = keyring->refuseRemoves = false;
    // The vault in force is the file, so it is readable whatever the keyring does. The copy is
    // still waiting afterwards, and askKeyring() is what takes it in.
    EXPECT_TRUE(awaitTask(repository().vaultReadable()));
    EXPECT_TRUE(repository().keyringState().copyWaiting) << "the file alone does not ask it";
    awaitTask(repository().askKeyring());  // as the watcher does
    // The file wins where it has an answer: "nueva" beats "uno", the cleared acc-2 stays out,
    // "tres" is kept, and "cuatro" comes in because the file had nothing for acc-4.
    EXPECT_TRUE(vaultOf(plain->entry("sip_passwords")) ==
                Json({{"acc-1", "nueva"}, {"acc-3", "tres"}, {"acc-4", "cuatro"}}));
    EXPECT_EQ(password("acc-2"), std::nullopt) << "a cleared password does not come back";
    EXPECT_EQ(password("acc-4"), "cuatro");
    EXPECT_FALSE(keyring->entry("sip_passwords")) << "the copy left in the keyring is removed";
    EXPECT_FALSE(plain->entry(tavrin::kKeyringCopyKey));
  }
}

// A desktop with no keyring service at all: the lines restored there are
// told so (not to wait), and once in the file everything works.
TEST_F(AccountRepositoryTest, WithoutAnyKeyringEveryOperationWorksInTheFile) {
  ASSERT_TRUE(save(model("acc-1")).isSuccess());
  keyring->reach = tavrin::SecretStoreReach::absent;
  keyring->refuseReads = keyring->refuseWrites = keyring->refuseRemoves = true;
  // A new repository has had no answer from the keyring in this run, so its absence is told as no
  // keyring rather than as one that stopped.
  makeRepository();
  const auto refused = save(model("acc-1"), "uno");
  ASSERT_TRUE(refused.isError());
  EXPECT_EQ(refused.failure()->message(),
            tavrin::keyringRefusal(tavrin::VaultOperation::save, tavrin::KeyringReach::absent));
  EXPECT_TRUE((repository().keyringState().reach == tavrin::KeyringReach::absent));
  // Refused although acc-1 was saved without a password: with the vault unreadable, the repository
  // cannot rule out that one is stored there.
  const auto notRemoved = awaitTask(repository().remove("acc-1"));
  ASSERT_TRUE(notRemoved.isError());
  EXPECT_EQ(notRemoved.failure()->message(),
            tavrin::keyringRefusal(tavrin::VaultOperation::removal, tavrin::KeyringReach::absent));

  ASSERT_TRUE(awaitTask(repository().setPlainStorage(true)).isSuccess());
  ASSERT_TRUE(save(model("acc-1"), "uno").isSuccess());
  ASSERT_TRUE(save(model("acc-2"), "dos").isSuccess());
  EXPECT_EQ(password("acc-1"), "uno");
  ASSERT_TRUE(awaitTask(repository().remove("acc-1")).isSuccess());
  StorageTestEnv::settle();
  EXPECT_EQ(storedIds(), std::vector<std::string>{"acc-2"});
  EXPECT_TRUE(vaultOf(plain->entry("sip_passwords")) == Json({{"acc-2", "dos"}}));
  // Going back needs a keyring to move into, so this is refused with its own message and the file
  // stays in force, as the checks below confirm.
  const auto back = awaitTask(repository().setPlainStorage(false));
  ASSERT_TRUE(back.isError());
  EXPECT_EQ(back.failure()->message(),
            tavrin::keyringRefusal(tavrin::VaultOperation::switchToKeyring,
                                   tavrin::KeyringReach::absent));
  EXPECT_TRUE(awaitTask(repository().plainStorage()));
  EXPECT_TRUE(keyring->vaultWrites.empty());
}
