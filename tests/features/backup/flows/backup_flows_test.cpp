// The export and import behind the backup card, on real SQLite files and the
// real stores (the settings store, the accounts' table and password vault),
// with a fake engine and a file chooser that answers with a path.
#include "src/features/backup/presentation/backup_flows.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "src/features/account/data/file_secret_store.h"
#include "src/features/account/data/memory_secret_store.h"
#include "src/features/account/domain/keyring_texts.h"
#include "src/features/account/presentation/accounts_notifier.h"
#include "src/features/account/presentation/password_storage.h"
#include "src/features/backup/data/backup_file_chooser.h"
#include "src/features/backup/data/backup_files.h"
#include "src/features/backup/domain/backup_codec.h"
#include "src/features/backup/presentation/backup_texts.h"
#include "src/features/centrals/data/centrals_notifier.h"
#include "src/features/contacts/data/contacts_notifier.h"
#include "src/features/feature_codes/data/feature_codes_notifier.h"
#include "tavrin_sip/src/sip_text.h"
#include "tests/features/account/data/test_secret_store.h"
#include "tests/features/backup/codec/backup_fixtures.h"
#include "tests/support/app_container.h"
#include "tests/support/fake_sip_engine.h"
#include "tests/support/file_modes.h"
#include "tests/support/run_loop.h"
#include "tests/velkira/storage/storage_test_env.h"

using namespace tavrin;
using testing_support::AnsweringChooser;
using testing_support::awaitTask;
using testing_support::FakeSipEngine;
using testing_support::settleApp;
using testing_support::StorageTestEnv;
namespace fs = std::filesystem;

using testing_support::modeOf;

namespace {

// Reads the whole file byte for byte: opened as binary and read through the stream's buffer, so
// blanks and line ends stay as they are. A file that cannot be opened gives an empty string, not
// an error.
std::string textOf(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The passwords of acc-1 and acc-2 in sampleBackup(). The second holds a quote, so its form inside
// JSON differs from its plain form, and a search of an export's text has to allow for that.
const std::vector<std::string> kPasswords = {"clave-201", "s3cr\"to/202"};

// Each test gets one running program: a container, a fake engine and a BackupFlows made by build()
// over the files in env and the vault in keyring. A test changes the world by replacing keyring or
// the files and then calling build() or restart(), since a container already built keeps the
// stores it was given.
class BackupFlowsTest : public ::testing::Test {
 protected:
  // The members' own initializers have run before this body does, so env, keyring and chooser
  // already exist when build() uses them.
  BackupFlowsTest() { build(); }
  ~BackupFlowsTest() override { teardown(); }

  // plainVault is what the repository hears when it asks whether passwords are kept in the plain
  // file. It is fixed for the life of this container, and a later restart() chooses it anew.
  void build(bool plainVault = false) {
    container = std::make_unique<platform::state::Container>();
    engine = std::make_shared<FakeSipEngine>();
    testing_support::useEngine(*container, engine);
    // Copied so that the container holds the store itself: a test may then point keyring at
    // another store while the program still runs, and the change counts from the next build().
    auto store = keyring;
    auto file =
        std::make_shared<FileSecretStore>((env->dataDir / FileSecretStore::kFileName).string());
    // The fourth argument takes the new setting and keeps nothing of it. A switch made while the
    // program runs is thus not remembered here, and the next start follows the argument of build()
    // alone.
    container->overrideWith(
        accountRepositoryProvider, [store, file, plainVault](platform::state::Ref&) {
          return AccountRepository::create(
              store, file, [plainVault] { return platform::Task<bool>::ready(plainVault); },
              [](bool) { return platform::Task<void>::ready(); });
        });
    // The container shares the one chooser object, so setting chooser->path in a test takes effect
    // at the next dialog, with no restart.
    container->overrideWith(
        backupFileChooserProvider,
        [c = chooser](platform::state::Ref&) -> std::shared_ptr<BackupFileChooser> { return c; });
    // Made last, over a container that already has its overrides. Pointers and references taken
    // from flows or the container are stale after the next build().
    flows = std::make_unique<BackupFlows>(*container);
  }
  // Takes the program down in the reverse order of build(): pending work settles first, flows goes
  // before the container it was made on, and what dispose() queued runs before anything else is
  // touched. The disposed container stays in its pointer until build() replaces it, so every
  // teardown() but the destructor's is followed by a build().
  void teardown() {
    settleApp();
    flows.reset();
    container->dispose();
    platform::drainMicrotasks();
  }
  // Another machine: no files, an empty vault.
  void freshMachine() {
    // The program has to be down before its files go. The new keyring matters as much as the new
    // folder, because the old one would bring the first machine's passwords along.
    teardown();
    env.reset();
    env.emplace();
    keyring = std::make_shared<MemorySecretStore>();
    build();
  }
  // The next start of the program on the same files and vault.
  void restart(bool plainVault = false) {
    // env and keyring are read again by build(), so a store put in keyring, or a file written just
    // before this call, is what the new start finds.
    teardown();
    env->restart();
    build(plainVault);
  }
  // Waits for the stored centrals, contacts and accounts to be read. build() does not do this: a
  // test that looks at the lists calls it after every start, while one that only opens, pastes or
  // validates texts can do without.
  void loaded() {
    awaitTask(container->notifier(centralsProvider).firstLoad());
    awaitTask(container->notifier(contactsProvider).firstLoad());
    awaitTask(accounts().bootstrap());
    settleApp();
  }

  // Asks the current container each time. A reference kept across restart() would belong to the
  // disposed one.
  AccountsNotifier& accounts() { return container->notifier(accountsProvider); }

  // The sample's configuration, stored as the screens store it.
  void seed() {
    // Ends with a restart because the accounts are written to the repository directly, past the
    // notifier that lists them. After it, all the lists come from what was stored.
    loaded();
    const BackupData sample = testing_support::sampleBackup();
    // Centrals go in before the accounts, whose centralId names them: acc-1 and acc-2 point to
    // pbx-1, acc-3 to pbx-2.
    for (const auto& c : *sample.centrals) awaitTask(container->notifier(centralsProvider).save(c));
    auto repository = container->read(accountRepositoryProvider);
    for (const auto& a : *sample.accounts) {
      // A failed ASSERT here leaves only seed(), not the test that called it, and it skips the
      // restart below. It also needs the function to return void.
      ASSERT_TRUE(awaitTask(repository->save(a.model, a.password)).isSuccess());
    }
    for (const auto& c : *sample.contacts) {
      ASSERT_TRUE(awaitTask(container->notifier(contactsProvider).save(c)).isSuccess());
    }
    awaitTask(container->notifier(featureCodesProvider).import(*sample.featureCodes, true));
    restart();
    loaded();
  }

  // Exports each part that has something in it, as a fresh exportChoice() starts out, and sets
  // only whether passwords go along. The text returned is a copy, so it outlives the program that
  // made it.
  BackupExport exported(bool withPasswords) {
    BackupExportChoice choice = flows->exportChoice();
    choice.setIncludePasswords(withPasswords);
    auto result = awaitTask(flows->buildExport(choice));
    // EXPECT and not ASSERT, since this function returns a value. If the export was refused, the
    // std::get below throws and the test fails there.
    EXPECT_TRUE(std::holds_alternative<BackupExport>(result));
    return std::get<BackupExport>(result);
  }

  // The ids come in the provider's own order and are compared as whole vectors, so a changed order
  // or a second copy fails a test just as a missing entry does.
  std::vector<std::string> centralIds() {
    std::vector<std::string> out;
    for (const auto& c : container->read(centralsProvider)) out.push_back(c.id);
    return out;
  }
  // The order expected of these, acc-1 to acc-3, rests on the creation times in sampleBackup(),
  // one second apart.
  std::vector<std::string> accountIds() {
    std::vector<std::string> out;
    for (const auto& a : container->read(accountsProvider)) out.push_back(a.id());
    return out;
  }
  std::vector<std::string> contactIds() {
    std::vector<std::string> out;
    for (const auto& c : container->read(contactsProvider)) out.push_back(c.id());
    return out;
  }

  // Optional so that a test can end one machine's folder and begin another. Declared first, it is
  // destroyed last, after the container and the stores that work on its files.
  std::optional<StorageTestEnv> env{std::in_place};
  // A plain in-memory vault by default. Tests that need a vault that refuses put a TestSecretStore
  // here and then build or restart.
  std::shared_ptr<MemorySecretStore> keyring = std::make_shared<MemorySecretStore>();
  std::shared_ptr<AnsweringChooser> chooser = std::make_shared<AnsweringChooser>();
  // Replaced at each build(), so the commands it has recorded are those of the current start only.
  std::shared_ptr<FakeSipEngine> engine;
  std::unique_ptr<platform::state::Container> container;
  std::unique_ptr<BackupFlows> flows;
};

}  // namespace

TEST(BackupExportChoice, OffersWhatExistsAndKeepsThePasswordsWithTheAccounts) {
  // The counts stand in the order centrals, accounts, contacts, feature codes: 0 centrals, 3
  // accounts, 2 contacts and 28 codes, as the labels and the summary show.
  BackupExportChoice choice({0, 3, 2, 28});
  EXPECT_EQ(choice.label(BackupPart::centrals), "Centrales (0)");
  EXPECT_FALSE(choice.enabled(BackupPart::centrals));
  EXPECT_FALSE(choice.chosen(BackupPart::centrals));
  choice.setChosen(BackupPart::centrals, true);
  EXPECT_FALSE(choice.chosen(BackupPart::centrals)) << "an empty part cannot be ticked";
  EXPECT_TRUE(choice.chosen(BackupPart::accounts));
  EXPECT_FALSE(choice.passwordsTicked()) << "passwords start off";
  // The empty part is left out of the summary altogether, and is not shown with a zero.
  EXPECT_EQ(choice.summary(),
            "Cuentas (3) · Agenda (2) · Códigos de la central (28) · sin contraseñas");

  choice.setIncludePasswords(true);
  EXPECT_TRUE(choice.showsPasswordsWarning());
  EXPECT_EQ(choice.summary(),
            "Cuentas (3) · Agenda (2) · Códigos de la central (28) · con contraseñas");
  // Unticking the accounts turns every answer about passwords to no, but the tick itself is only
  // masked, which the last step with this choice relies on.
  choice.setChosen(BackupPart::accounts, false);
  EXPECT_FALSE(choice.passwordsEnabled());
  EXPECT_FALSE(choice.passwordsTicked());
  EXPECT_FALSE(choice.showsPasswordsWarning());
  EXPECT_FALSE(choice.withPasswords());
  choice.setChosen(BackupPart::featureCodes, false);
  EXPECT_EQ(choice.summary(), "Agenda (2)") << "no word on passwords without accounts";
  choice.setChosen(BackupPart::accounts, true);
  EXPECT_TRUE(choice.passwordsTicked()) << "the earlier choice comes back";

  // With nothing to export in any part, the choice starts out as one that an export refuses.
  BackupExportChoice nothing({0, 0, 0, 0});
  for (BackupPart part : kBackupParts) EXPECT_FALSE(nothing.enabled(part));
  EXPECT_TRUE(nothing.nothingChosen());
}

TEST(BackupImportChoice, OffersThePartsTheFileCarriesEvenEmptyOnes) {
  BackupData data;
  // A part that is present but empty differs from one that is absent. Here accounts is a list of
  // none and is offered as "Cuentas (0)", while centrals and featureCodes are unset and not
  // offered at all.
  data.accounts = std::vector<AccountBackup>{};
  data.contacts = std::vector<Contact>{Contact("ct-1", "Ana", "1")};
  BackupImportChoice choice(data);
  EXPECT_EQ(choice.parts(), (std::vector<BackupPart>{BackupPart::accounts, BackupPart::contacts}));
  EXPECT_EQ(choice.label(BackupPart::accounts), "Cuentas (0)");
  EXPECT_TRUE(choice.chosen(BackupPart::accounts));
  // The offer depends on an account that carries a password, not on the accounts part being there.
  EXPECT_FALSE(choice.offersPasswords());
  EXPECT_FALSE(choice.replace()) << "merging is the default";
  choice.setChosen(BackupPart::centrals, true);
  EXPECT_FALSE(choice.chosen(BackupPart::centrals)) << "not in the file";

  // A second choice is made from the changed data, and this time two of the three accounts bring a
  // password.
  data.accounts = testing_support::sampleBackup().accounts;
  BackupImportChoice withPasswords(data);
  EXPECT_TRUE(withPasswords.offersPasswords());
  EXPECT_TRUE(withPasswords.passwordsTicked()) << "a file's passwords are taken by default";
  withPasswords.setChosen(BackupPart::accounts, false);
  EXPECT_FALSE(withPasswords.withPasswords());
}

TEST_F(BackupFlowsTest, ExportWithPasswordsWritesAnOwnerOnlyFileThatHoldsThem) {
  seed();
  {
    // The name is made from local time, so it is checked only inside this block: 14:07 UTC is
    // 11:07 in the fixed zone, which gives 20260305-1107. The export below runs on the real clock,
    // and just the start of its name can be known.
    testing_support::FixedBackupClock clock;
    EXPECT_EQ(BackupFlows::fileName(), "tavrin-configuracion-20260305-1107.json");
  }
  const BackupExport file = exported(true);
  EXPECT_TRUE(file.fileName.starts_with("tavrin-configuracion-"));
  EXPECT_EQ(file.summary,
            "Centrales (2) · Cuentas (3) · Agenda (3) · Códigos de la central (2) · con "
            "contraseñas de 2 de 3 cuentas (las demás no tienen una guardada)")
      << "acc-3 has no saved password";
  EXPECT_TRUE(file.withPasswords);

  // A file that was there before, readable by everybody, is replaced.
  const fs::path target = env->home.root() / "backup.json";
  // The stream is a temporary, closed at the end of the statement, so the old text is on disk
  // before the mode is changed and the export replaces it.
  std::ofstream(target) << "old";
  ::chmod(target.c_str(), 0644);
  chooser->path = target.string();
  EXPECT_EQ(awaitTask(flows->save(file)), (BackupToast{"Archivo guardado", false}));
  EXPECT_EQ(chooser->offered, file.fileName);
  // The old file had 0644. The result must not inherit that mode, since it now holds passwords
  // that its owner alone may read.
  EXPECT_EQ(modeOf(target), 0600u);
  const std::string text = textOf(target);
  EXPECT_EQ(text, file.json);
  for (const auto& password : kPasswords) {
    EXPECT_EQ(BackupCodec::decode(text).hasPasswords(), true);
    // The search is for the password as JSON writes it, quotes included: s3cr"to/202 stands in the
    // file with a backslash before its inner quote, and the plain form would not be found.
    EXPECT_NE(text.find(nlohmann::json(password).dump()), std::string::npos) << password;
  }
  // Collects every name in the folder that begins with the target's, so a working copy left beside
  // it with a longer ending would show up as a second entry.
  std::vector<std::string> besides;
  for (const auto& entry : fs::directory_iterator(env->home.root())) {
    if (entry.path().filename().string().starts_with("backup.json"))
      besides.push_back(entry.path().filename());
  }
  EXPECT_EQ(besides, std::vector<std::string>{"backup.json"}) << "no temporary file is left";
}

TEST_F(BackupFlowsTest, ExportWithoutPasswordsHoldsNoneOfThem) {
  seed();
  const BackupExport file = exported(false);
  EXPECT_FALSE(file.withPasswords);
  EXPECT_TRUE(file.summary.ends_with("sin contraseñas"));
  const fs::path target = env->home.root() / "sin.json";
  chooser->path = target.string();
  ASSERT_EQ(awaitTask(flows->save(file)), (BackupToast{"Archivo guardado", false}));
  const std::string text = textOf(target);
  // The search includes the space after the colon, so it holds only for the indented form in which
  // the export is written.
  EXPECT_NE(text.find(R"("includesPasswords": false)"), std::string::npos);
  EXPECT_EQ(text.find("\"password\""), std::string::npos);
  // For the second password only the letters before its quote are looked for. The whole of it
  // would be missed even if it were there, because the quote would be escaped.
  for (const auto& password : {"clave-201", "s3cr"}) {
    EXPECT_EQ(text.find(password), std::string::npos) << password;
  }
  // Leaving the passwords out must not leave out the accounts: all three are still carried.
  EXPECT_EQ(BackupCodec::decode(text).count(BackupPart::accounts), 3u);
}

TEST_F(BackupFlowsTest, SavingReportsCancelAndFailureAndExportingNothingIsRefused) {
  seed();
  const BackupExport file = exported(true);
  // With no path the chooser answers as an operator who cancels. save() then returns no toast at
  // all, which is neither success nor failure.
  chooser->path.reset();
  EXPECT_EQ(awaitTask(flows->save(file)), std::nullopt) << "cancelled: no toast";

  // The folder does not exist, so the write itself fails. The toast must name the chosen path; the
  // reason after the colon is the system's and is not compared.
  const fs::path nowhere = env->home.root() / "no-such-folder" / "backup.json";
  chooser->path = nowhere.string();
  const auto failed = awaitTask(flows->save(file));
  ASSERT_TRUE(failed);
  EXPECT_TRUE(failed->error);
  EXPECT_TRUE(failed->message.starts_with("No se pudo guardar: " + nowhere.string() + ": "))
      << failed->message;

  // Starts from a choice with every part filled, then unticks them one by one, so the refusal
  // comes from the choice and not from an empty program.
  BackupExportChoice none = flows->exportChoice();
  for (BackupPart part : kBackupParts) none.setChosen(part, false);
  const auto refused = awaitTask(flows->buildExport(none));
  EXPECT_EQ(std::get<BackupToast>(refused), (BackupToast{"No elegiste nada para exportar", true}));
}

TEST_F(BackupFlowsTest, ReplaceIntoAnEmptyProgramRestoresEveryPartInOrder) {
  seed();
  // Taken before freshMachine(), which removes the files and the vault it was made from.
  const std::string json = exported(true).json;
  freshMachine();
  loaded();
  // Shows that the second machine really starts empty. Otherwise the checks after the restore
  // could pass on what seed() had stored.
  ASSERT_TRUE(accountIds().empty());
  ASSERT_TRUE(centralIds().empty());

  // The validator answers with the message to show, or with nullopt when the text is good, and
  // only then is data() used as the decoded backup.
  BackupImportValidator validate;
  ASSERT_EQ(validate(json), std::nullopt);
  BackupImportChoice choice(*validate.data());
  // Merging is the default, so replacing has to be asked for.
  choice.setReplace(true);
  EXPECT_EQ(awaitTask(flows->restore(*validate.data(), choice)),
            (BackupToast{"Importado: 2 centrales, 3 cuentas, 3 contactos, 2 códigos.", false}));
  // Registration follows the restore as work of its own, so the engine's commands are counted only
  // after that has settled.
  settleApp();
  EXPECT_EQ(centralIds(), (std::vector<std::string>{"pbx-1", "pbx-2"}))
      << "the accounts found their centrals: none was made for them";
  EXPECT_EQ(engine->commandsOf("registerAccount").size(), 1u)
      << "acc-1 registers at once; acc-2 is off, acc-3 has no password";

  // The checks before this see the program that did the import. From here on they see what a new
  // start reads from the files and the vault.
  restart();
  loaded();
  EXPECT_EQ(centralIds(), (std::vector<std::string>{"pbx-1", "pbx-2"}));
  EXPECT_EQ(accountIds(), (std::vector<std::string>{"acc-1", "acc-2", "acc-3"}));
  EXPECT_EQ(contactIds(), (std::vector<std::string>{"ct-1", "ct-2", "ct-3"}));
  // Compares whole codes and not just their ids, so the group, the argument label, the in-call
  // kind and the hidden mark must all survive the trip.
  EXPECT_EQ(container->read(featureCodesProvider), *testing_support::sampleBackup().featureCodes);
  auto repository = container->read(accountRepositoryProvider);
  EXPECT_EQ(awaitTask(repository->readPassword("acc-1")), "clave-201");
  EXPECT_EQ(awaitTask(repository->readPassword("acc-2")), "s3cr\"to/202");
  // An account that came without a password must have none, which is not the same as having an
  // empty one.
  EXPECT_EQ(awaitTask(repository->readPassword("acc-3")), std::nullopt);
  // A built-in ringtone is kept by its name. ct-2 had a sound file of its own, named by a path on
  // the first machine, and it arrives with no ringtone instead of that path.
  EXPECT_EQ(container->read(contactsProvider)[0].ringtone, "builtin:oldphone-mono.wav");
  EXPECT_EQ(container->read(contactsProvider)[1].ringtone, std::nullopt);
}

// On a machine whose keyring refuses, the restore stops at the first password
// and says so, so that the screen can offer the owner-only file; the restore
// run again after the switch finishes over what the first one left, with
// every password, and nothing twice.
TEST_F(BackupFlowsTest, ARefusingKeyringIsToldAndTheRestoreRepeatedAfterTheSwitchCompletes) {
  seed();
  const std::string json = exported(true).json;
  // Done by hand and not through freshMachine(), which would put a willing MemorySecretStore in
  // place and build on it before the refusing one could be set.
  teardown();
  env.reset();
  env.emplace();
  auto refusing = std::make_shared<testing_support::TestSecretStore>();
  refusing->refuseWrites = true;
  keyring = refusing;
  build();
  loaded();

  BackupImportValidator validate;
  ASSERT_EQ(validate(json), std::nullopt);
  // Left at merging, so the second restore has to recognise by their ids the entries that the
  // first one already stored.
  BackupImportChoice choice(*validate.data());
  const BackupToast refused = awaitTask(flows->restore(*validate.data(), choice));
  EXPECT_TRUE(refused.error);
  // The flag, and not the wording of the message, is what sets this refusal apart from other
  // errors.
  EXPECT_TRUE(refused.keyringRefused) << refused.message;

  // The switch is made in the running program, with no restart between the two restores: the same
  // repository must begin to use the file at once.
  ASSERT_TRUE(awaitTask(container->notifier(plainPasswordStorageProvider).set(true)).isSuccess());
  // The same decoded data and the same choice are used again, so a restore must leave both as they
  // were. The counts are again those of a full import, although part of it was already in place.
  EXPECT_EQ(awaitTask(flows->restore(*validate.data(), choice)),
            (BackupToast{"Importado: 2 centrales, 3 cuentas, 3 contactos, 2 códigos.", false}));
  settleApp();
  EXPECT_EQ(centralIds(), (std::vector<std::string>{"pbx-1", "pbx-2"}));
  EXPECT_EQ(accountIds(), (std::vector<std::string>{"acc-1", "acc-2", "acc-3"}));
  auto repository = container->read(accountRepositoryProvider);
  EXPECT_EQ(awaitTask(repository->readPassword("acc-1")), "clave-201");
  EXPECT_EQ(awaitTask(repository->readPassword("acc-2")), "s3cr\"to/202");
  // The passwords now lie in a plain file, so its mode is the only thing that keeps other users
  // from reading them.
  EXPECT_EQ(modeOf(env->dataDir / FileSecretStore::kFileName), 0600u);
}

TEST_F(BackupFlowsTest, MergingTheSameFileTwiceKeepsOneCopyOfEach) {
  seed();
  // The program still holds everything that is in this file, so even the first round meets each
  // entry as one it already has.
  const std::string json = exported(false).json;
  BackupImportValidator validate;
  ASSERT_EQ(validate(json), std::nullopt);
  for (int round = 0; round < 2; ++round) {
    const BackupToast toast =
        awaitTask(flows->restore(*validate.data(), BackupImportChoice(*validate.data())));
    // The counts are those of the file and not of what was new, so both rounds must give the same
    // sentence.
    EXPECT_EQ(toast.message,
              "Importado: 2 centrales, 3 cuentas, 3 contactos, 2 códigos. Cargá la contraseña de "
              "cada cuenta nueva para registrarla.");
  }
  settleApp();
  EXPECT_EQ(centralIds(), (std::vector<std::string>{"pbx-1", "pbx-2"}));
  EXPECT_EQ(accountIds(), (std::vector<std::string>{"acc-1", "acc-2", "acc-3"}));
  EXPECT_EQ(contactIds(), (std::vector<std::string>{"ct-1", "ct-2", "ct-3"}));
  EXPECT_EQ(container->read(featureCodesProvider).size(), 2u);
  // The import brings no password for acc-1. That has to mean "nothing to say" and must not clear
  // the one in the vault.
  EXPECT_EQ(awaitTask(container->read(accountRepositoryProvider)->readPassword("acc-1")),
            "clave-201")
      << "a file without passwords leaves the saved ones alone";
}

TEST_F(BackupFlowsTest, ReplacingWithAnEmptyAccountsPartRemovesEveryAccount) {
  seed();
  BackupImportValidator validate;
  // Written by hand to have an accounts part that is present and empty, a contact without an id,
  // and no centrals or codes at all.
  ASSERT_EQ(validate(R"({"format": "tavrin-connect/backup", "version": 2,
                         "sections": {"accounts": [], "contacts": [{"name": "Zoe", "number": "9"}]}})"),
            std::nullopt);
  BackupImportChoice choice(*validate.data());
  choice.setReplace(true);
  EXPECT_EQ(awaitTask(flows->restore(*validate.data(), choice)).message,
            "Importado: 0 cuentas, 1 contactos. Cargá la contraseña de cada cuenta nueva para "
            "registrarla.");
  // An empty list with replace on means "no accounts", so the three from seed() go. Had the part
  // been absent, they would have stayed, as the centrals do below.
  EXPECT_TRUE(accountIds().empty());
  EXPECT_EQ(container->read(contactsProvider).size(), 1u);
  EXPECT_EQ(centralIds(), (std::vector<std::string>{"pbx-1", "pbx-2"}))
      << "not chosen, not touched";

  // A new choice with both of the file's parts unticked leaves nothing to bring in, and that is
  // answered as an error.
  BackupImportChoice none(*validate.data());
  none.setChosen(BackupPart::accounts, false);
  none.setChosen(BackupPart::contacts, false);
  EXPECT_EQ(awaitTask(flows->restore(*validate.data(), none)),
            (BackupToast{"No elegiste nada para importar", true}));
}

TEST_F(BackupFlowsTest, TheImportSaysWhereThePasswordsWillReallyBeKept) {
  // build() has told the repository that the plain file is not in use, so the text names the
  // system's keyring.
  EXPECT_EQ(awaitTask(flows->importPasswordsWarning()),
            "El archivo trae contraseñas sin cifrar. Después de importarlo, borralo: las "
            "contraseñas quedan guardadas en el llavero del sistema.");
  // The same files, but the repository now hears that passwords go to the plain file, and the
  // warning has to follow it.
  restart(true);
  const std::string plain = awaitTask(flows->importPasswordsWarning());
  // Both halves are needed: the text must stop promising the keyring and must say who can read the
  // file.
  EXPECT_EQ(plain.find("llavero"), std::string::npos) << plain;
  EXPECT_NE(plain.find("solo tu usuario puede leer"), std::string::npos) << plain;
}

TEST_F(BackupFlowsTest, TheValidatorAndTheOpenedFileTellWhatIsWrong) {
  BackupImportValidator validate;
  EXPECT_EQ(validate("{"), "El archivo no es JSON válido");
  // A single empty part is nothing to import. An empty part beside one with content is accepted,
  // as the replacing test above shows.
  EXPECT_EQ(
      validate(
          R"({"format": "tavrin-connect/backup", "version": 2, "sections": {"centrals": []}})"),
      "El archivo no trae nada para importar");
  // A contacts file has a format name of its own and its list at the top level, not under
  // "sections". It comes out as a backup with the contacts part only.
  EXPECT_EQ(
      validate(
          R"({"format": "tavrin-connect/contacts", "contacts": [{"name": "a", "number": "1"}]})"),
      std::nullopt);
  // data() belongs to the last text validated, so the two refusals before it leave no trace here.
  EXPECT_EQ(validate.data()->count(BackupPart::contacts), 1u);

  // No path chosen gives std::monostate, which is neither a text nor an error to show.
  chooser->path.reset();
  EXPECT_TRUE(std::holds_alternative<std::monostate>(awaitTask(flows->openFile())));
  const fs::path good = env->home.root() / "ok.json";
  // Good UTF-8 and good JSON, but not a backup. openFile() still hands the text over, because
  // judging its content is the validator's work.
  std::ofstream(good) << "{\"día\": 1}";
  chooser->path = good.string();
  EXPECT_EQ(std::get<std::string>(awaitTask(flows->openFile())), "{\"día\": 1}");
  const fs::path latin1 = env->home.root() / "latin1.json";
  // The byte 0xED is í in Latin-1 and is not valid UTF-8 before a plain letter. It stands in a
  // literal of its own because a hex escape would also take the "a" that follows as one of its
  // digits.
  std::ofstream(latin1) << "{\"d"
                           "\xED"
                           "a\": 1}";
  chooser->path = latin1.string();
  const auto bad = awaitTask(flows->openFile());
  ASSERT_TRUE(std::holds_alternative<BackupToast>(bad));
  EXPECT_TRUE(std::get<BackupToast>(bad).message.starts_with("No se pudo leer el archivo: "));
  // A file that is missing and one with the wrong encoding begin their message alike; the cause
  // comes after the colon.
  chooser->path = (env->home.root() / "missing.json").string();
  EXPECT_TRUE(std::get<BackupToast>(awaitTask(flows->openFile()))
                  .message.starts_with("No se pudo leer el archivo: "));
}

// A file larger than a backup can be is refused from its size, before it is
// read (a sparse file of 60 MB reads as zeros, which would be refused only as
// text that is not UTF-8); one without a size is refused once it gives more
// than the limit; up to the limit it is read whole.
TEST(BackupFileReading, AFileLargerThanTheLimitIsRefusedFromItsSize) {
  StorageTestEnv env;
  // Creates the file empty and then only sets its length, so a file of 60 MB costs neither time
  // nor real disk space.
  auto sparse = [&](const char* name, std::uintmax_t size) {
    const fs::path p = env.home.root() / name;
    std::ofstream(p) << "";
    fs::resize_file(p, size);
    return p.string();
  };
  // Gives the refusal's message, or "(read)" when the file was accepted, so that an accepted file
  // fails the comparison with a readable word. An exception that is not a runtime_error is let
  // through and fails the test.
  auto refusal = [](const std::string& path, std::size_t maxBytes) -> std::string {
    try {
      readBackupFile(path, maxBytes);
    } catch (const std::runtime_error& e) {
      return e.what();
    }
    return "(read)";
  };
  const std::string tooLarge = "es demasiado grande para ser una copia de la configuración (";
  EXPECT_EQ(kMaxBackupFileBytes, 8u * 1024 * 1024);
  // The size is rounded to one decimal, with a comma: 400 KB of 1024 is 0.39, so 12 MB and 400 KB
  // reads "12,4 MB". One byte over the limit would round to "8 MB", the limit itself, so that
  // message leaves the size out.
  const struct {
    std::string path;
    std::size_t maxBytes;
    std::string message;
  } cases[] = {
      {sparse("sixty.json", 60u * 1024 * 1024), kMaxBackupFileBytes,
       tooLarge + "tiene 60 MB; el máximo es 8 MB)"},
      {sparse("twelve.json", 12u * 1024 * 1024 + 400 * 1024), kMaxBackupFileBytes,
       tooLarge + "tiene 12,4 MB; el máximo es 8 MB)"},
      {sparse("just.json", kMaxBackupFileBytes + 1), kMaxBackupFileBytes,
       tooLarge + "el máximo es 8 MB)"},
  };
  for (const auto& c : cases) EXPECT_EQ(refusal(c.path, c.maxBytes), c.message) << c.path;
  // No size to tell (the system's files read as empty): refused once it has
  // given one byte more than the limit.
  EXPECT_EQ(refusal("/proc/self/maps", 1024).rfind(tooLarge, 0), 0u);

  const fs::path full = env.home.root() / "full.json";
  std::ofstream(full) << std::string(1000, 'a');
  EXPECT_EQ(readBackupFile(full.string(), 1000), std::string(1000, 'a')) << "the limit itself";
  // The same 1000 bytes against a limit of 999: the limit counts as allowed, and the first byte
  // past it does not. rfind with position 0 only asks whether the message starts this way.
  EXPECT_EQ(refusal(full.string(), 999).rfind(tooLarge, 0), 0u);
}

// "Abrir archivo…" decodes the file beside the main loop; the validator then
// takes that decoding for the same text (and decodes any other text itself),
// with the same answers as decoding on the spot.
TEST_F(BackupFlowsTest, AnOpenedFileIsDecodedOnceAndTheValidatorTakesThatDecoding) {
  const fs::path file = env->home.root() / "copia.json";
  {
    testing_support::FixedBackupClock clock;
    // Blank space is put around the backup on purpose, so the text opened and the text validated
    // differ by it.
    std::ofstream(file) << "\n  " << BackupCodec::encode(testing_support::sampleBackup()) << "\n";
  }
  chooser->path = file.string();
  const auto opened = awaitTask(flows->openFile());
  ASSERT_TRUE(std::holds_alternative<std::string>(opened));
  const std::string text = std::get<std::string>(opened);
  // The validator is given the trimmed text, while openFile() returns the file as it is. The
  // decoding kept in flows must be found for the trimmed form too.
  const std::string trimmed(sip_text::trimBlanks(text));
  // This validator asks flows to decode, where the kept result can be used. One made without an
  // argument, as in the other tests, works without flows.
  BackupImportValidator validate([&](std::string_view t) { return flows->decode(t); });
  EXPECT_EQ(validate(trimmed), std::nullopt);
  ASSERT_TRUE(validate.data());
  EXPECT_EQ(validate.data()->count(BackupPart::accounts), 3u);
  // The kept decoding is bound to its text. Any other text must get its own answer, never the
  // result of the file opened before.
  EXPECT_EQ(validate("{"), "El archivo no es JSON válido") << "another text is decoded itself";
  // A refused file is refused with the decoder's own message.
  std::ofstream(file) << R"({"format": "tavrin-connect/backup", "version": 3, "sections": {}})";
  // Opening succeeds even though the version is not supported: the text comes back, and the
  // refusal is told when the validator asks about it.
  ASSERT_TRUE(std::holds_alternative<std::string>(awaitTask(flows->openFile())));
  EXPECT_EQ(validate(R"({"format": "tavrin-connect/backup", "version": 3, "sections": {}})"),
            "Versión de archivo no soportada: 3");
  flows->forgetOpenedFile();
  // Forgetting drops only the kept result. The answer must not depend on whether a decoding was
  // kept.
  EXPECT_EQ(validate(trimmed), std::nullopt) << "forgotten: decoded again, the same";
}

// The import field shows a text only while a text view lays it out at once:
// not past its size, nor with one line past its length (a filler field).
TEST(BackupImportField, ShowsATextOnlyUpToItsSizeAndLineLength) {
  // A line of exactly the longest length allowed, from which the cases below are cut or extended.
  const std::string line(kImportFieldMaxLine, 'x');
  // Filled with whole lines as long as one more, with its line end, still fits the size limit.
  std::string many;
  while (many.size() + line.size() + 1 <= kImportFieldMaxBytes) many += line + "\n";
  // In "the longest line" the text around the letters takes 9 characters, 7 before and 2 after,
  // and substr(9) takes as many away, so the line is exactly at the limit. In "a line too long" it
  // is 7 over. "one byte more" is padded with line ends alone, so it fails by its size and not by
  // a line.
  const struct {
    const char* what;
    std::string text;
    bool fits;
  } cases[] = {
      {"a backup", "{\n  \"format\": \"tavrin-connect/backup\"\n}\n", true},
      {"empty", "", true},
      {"the longest line", "{\"a\": \"" + line.substr(9) + "\"}", true},
      {"a line too long", "{\n\"a\": \"" + line + "\"\n}", false},
      {"as large as it goes", many, true},
      {"one byte more", many + std::string(kImportFieldMaxBytes - many.size() + 1, '\n'), false},
  };
  for (const auto& c : cases) EXPECT_EQ(fitsImportField(c.text), c.fits) << c.what;
}

// What an export says of the passwords is what its file holds, in every state
// of the vault: asked for while they cannot be read (a keyring that does not
// answer, a password file that cannot be read), it writes nothing and says
// why; otherwise its summary tells how many accounts carried one, and the
// file says the same.
TEST_F(BackupFlowsTest, AnExportSaysWhatItWroteOfThePasswordsInEveryStateOfTheVault) {
  seed();
  // The vault is one JSON object from account id to password, kept as a single string under one
  // key. Here acc-3, which has none in the sample, gets one too.
  const std::string allThree =
      R"({"acc-1":"clave-201","acc-2":"s3cr\"to/202","acc-3":"tres-203"})";
  // What the program itself stored during seed(), read before the cases below put other stores in
  // place of this keyring.
  const std::string twoOfThree = *awaitTask(keyring->read("sip_passwords"));
  const fs::path passwordsFile = env->dataDir / FileSecretStore::kFileName;
  // Starts the program on a keyring in a given state. Without a vault text the key does not exist,
  // and with silent set each read fails, with reach telling why.
  const auto inKeyring = [&](std::optional<std::string> vault, bool silent,
                            SecretStoreReach reach = SecretStoreReach::notAnswering) {
    auto store = std::make_shared<testing_support::TestSecretStore>();
    if (vault) store->put("sip_passwords", *vault);
    store->refuseReads = silent;
    store->reach = reach;
    keyring = store;
    std::error_code ignored;
    // A case before this one may have left a password file. The error code is there so that
    // removing a file that does not exist does not throw.
    fs::remove(passwordsFile, ignored);
    restart(false);
  };
  // Starts the program with the plain file in use and an empty keyring that does answer, so the
  // file alone decides the outcome.
  const auto inFile = [&](const std::string& fileText) {
    keyring = std::make_shared<MemorySecretStore>();
    std::ofstream(passwordsFile) << fileText;
    restart(true);
  };
  // JSON inside JSON: the file maps the vault's key to a string, and that string is itself the
  // object of passwords.
  const std::string inFileVault = nlohmann::json({{"sip_passwords", allThree}}).dump();
  // Moved to the file while the keyring was silent: acc-3's password is
  // still only in the keyring's copy, which has not answered since.
  const auto inFileWithTheKeyringsCopyLeft = [&] {
    auto store = std::make_shared<testing_support::TestSecretStore>();
    store->put("sip_passwords", allThree);
    store->refuseReads = true;
    store->reach = SecretStoreReach::notAnswering;
    keyring = store;
    // The file has entries for acc-1 and acc-2 only. An export that trusted it alone would report
    // acc-3 as having no password, when one still waits in the keyring.
    std::ofstream(passwordsFile) << nlohmann::json(
                                        {{"sip_passwords", R"({"acc-1":"clave-201","acc-2":"x"})"},
                                         {"sip_passwords_keyring_copy", "[]"}})
                                        .dump();
    restart(true);
  };
  const std::string with = "con contraseñas";
  std::string acc3Title;
  // Held in a variable because a range-for over a member of a temporary would, before C++23, walk
  // a list that is already destroyed.
  const auto sample = testing_support::sampleBackup();
  for (const auto& a : *sample.accounts) {
    if (a.model.id() == "acc-3") acc3Title = a.model.account().title();
  }
  const struct {
    const char* what;
    // A function and not a prepared state: each case changes the same files and keyring, so it has
    // to be set up just before it is checked.
    std::function<void()> world;
    // With passwords asked for: the summary's end, or the refusal.
    std::string asked;
    // The locked and the silent keyring both fail the read and differ only in their reach, which
    // picks the message.
    bool refused;
    std::size_t carried;
  } cases[] = {
      {"every account has one", [&] { inKeyring(allThree, false); }, with, false, 3},
      {"one account has none", [&] { inKeyring(twoOfThree, false); },
       with + " de 2 de 3 cuentas (las demás no tienen una guardada)", false, 2},
      {"no password saved", [&] { inKeyring(std::nullopt, false); },
       "sin contraseñas: ninguna cuenta tiene una guardada", false, 0},
      {"the keyring does not answer", [&] { inKeyring(allThree, true); },
       keyringRefusal(VaultOperation::exportPasswords, KeyringReach::silent), true, 0},
      {"the keyring is locked",
       [&] { inKeyring(allThree, true, SecretStoreReach::refused); },
       keyringRefusal(VaultOperation::exportPasswords, KeyringReach::refusing), true, 0},
      {"no keyring on this desktop", [&] { inKeyring(std::nullopt, true, SecretStoreReach::absent); },
       keyringRefusal(VaultOperation::exportPasswords, KeyringReach::absent), true, 0},
      {"the password file answers", [&] { inFile(inFileVault); }, with, false, 3},
      {"the password file cannot be read", [&] { inFile("no es JSON"); },
       backup_texts::kPasswordsFileUnreadable, true, 0},
      {"the file, with the keyring's copy still to take in", inFileWithTheKeyringsCopyLeft,
       backup_texts::passwordsStillInKeyring({acc3Title}), true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Restarts the program, so flows and the lists are new from here. loaded() must come before
    // exportChoice(), which counts what is in the lists.
    c.world();
    loaded();
    // Each state is also exported without passwords. That must succeed even where the vault cannot
    // be read, since nothing is needed from it.
    for (const bool asked : {true, false}) {
      SCOPED_TRACE(asked ? "asked for" : "not asked for");
      BackupExportChoice choice = flows->exportChoice();
      choice.setIncludePasswords(asked);
      const auto built = awaitTask(flows->buildExport(choice));
      if (asked && c.refused) {
        ASSERT_TRUE(std::holds_alternative<BackupToast>(built));
        EXPECT_EQ(std::get<BackupToast>(built), (BackupToast{c.asked, true}));
        continue;
      }
      ASSERT_TRUE(std::holds_alternative<BackupExport>(built));
      const BackupExport& file = std::get<BackupExport>(built);
      const std::string told = asked ? c.asked : "sin contraseñas";
      EXPECT_TRUE(file.summary.ends_with(" · " + told)) << file.summary;
      const BackupData written = BackupCodec::decode(file.json);
      std::size_t carried = 0;
      // has_value() adds as 0 or 1, so this counts the accounts in the written file that carry a
      // password, read back from the JSON and not from the summary.
      for (const auto& a : *written.accounts) carried += a.password.has_value();
      EXPECT_EQ(carried, asked ? c.carried : 0u);
      // The file's own flag and its owner-only mode agree with the summary.
      EXPECT_EQ(file.json.find(R"("includesPasswords": true)") != std::string::npos,
                carried > 0);
      // The flag follows what was written and not what was asked: with no password saved, an
      // export that asked for them still counts as one without.
      EXPECT_EQ(file.withPasswords, carried > 0);
      EXPECT_EQ(file.summary.find(with) != std::string::npos, carried > 0) << file.summary;
    }
  }
}

// Export and import share one limit: an export up to it is written and the
// import reads it back; one byte more and nothing is written, with a message
// that says so (rather than a file the import would refuse).
TEST_F(BackupFlowsTest, AnExportLargerThanAnImportTakesIsRefused) {
  // Nothing is seeded, so the one contact saved below is all there is to export.
  loaded();
  const auto exportWithNote = [&](std::size_t noteBytes) {
    // The id stays the same, so each call replaces the contact and does not add one. The letter n
    // needs no escape in JSON, so one byte more in the note is one byte more in the file, and the
    // fixed clock keeps the rest the same.
    Contact big("ct-big", "Ana", "1001", std::nullopt, std::string(noteBytes, 'n'));
    EXPECT_TRUE(awaitTask(container->notifier(contactsProvider).save(big)).isSuccess());
    testing_support::FixedBackupClock clock;
    return awaitTask(flows->buildExport(flows->exportChoice()));
  };
  const std::size_t probe = 1000;
  const auto first = exportWithNote(probe);
  ASSERT_TRUE(std::holds_alternative<BackupExport>(first));
  // What the file weighs without the note. A note of the limit less this overhead therefore gives
  // a file of exactly the limit.
  const std::size_t overhead = std::get<BackupExport>(first).json.size() - probe;

  // The file would be one byte over. Its size would read as "8 MB", so the message gives none; the
  // call to exportTooLarge() below shows the form that does.
  const auto over = exportWithNote(kMaxBackupFileBytes - overhead + 1);
  ASSERT_TRUE(std::holds_alternative<BackupToast>(over));
  EXPECT_EQ(std::get<BackupToast>(over),
            (BackupToast{"El archivo pasaría de los 8 MB que se importan: no se exportó nada. "
                         "Elegí menos partes para exportar.",
                         true}));
  EXPECT_EQ(backup_texts::exportTooLarge(12u * 1024 * 1024 + 400 * 1024, kMaxBackupFileBytes),
            "El archivo tendría 12,4 MB y se importan hasta 8 MB: no se exportó nada. Elegí "
            "menos partes para exportar.");

  const auto atLimit = exportWithNote(kMaxBackupFileBytes - overhead);
  ASSERT_TRUE(std::holds_alternative<BackupExport>(atLimit));
  const BackupExport& file = std::get<BackupExport>(atLimit);
  EXPECT_EQ(file.json.size(), kMaxBackupFileBytes);
  const fs::path target = env->home.root() / "grande.json";
  // One path serves both dialogs: save() writes there and openFile() then reads the same file
  // back.
  chooser->path = target.string();
  ASSERT_EQ(awaitTask(flows->save(file)), (BackupToast{"Archivo guardado", false}));
  EXPECT_EQ(std::get<std::string>(awaitTask(flows->openFile())), file.json)
      << "the import takes what the export wrote";
}

// The import sheet closed while its file is still being read: the backup
// that arrives afterwards (passwords and all) is neither kept nor handed on,
// and one opened while the sheet is open is let go when it closes.
TEST_F(BackupFlowsTest, ASheetClosedWhileItsFileIsReadForgetsTheBackup) {
  const fs::path file = env->home.root() / "copia.json";
  std::ofstream(file) << BackupCodec::encode(testing_support::sampleBackup());
  chooser->path = file.string();

  // The dialog is held open, so the sheet can close at a known moment, before the chooser has
  // given any path.
  chooser->holdNextOpen();
  auto late = flows->openFile();
  EXPECT_FALSE(late.isDone());
  flows->forgetOpenedFile();  // the sheet closes
  // The path arrives when the sheet is gone. What follows may run off the main loop, so the test
  // waits for the task, at most 5 seconds.
  chooser->answerOpen();
  ASSERT_TRUE(testing_support::runUntil([&] { return late.isDone(); }, 5000));
  // The late result looks just like a cancelled dialog, so whoever waits for it has nothing to
  // show and no text to hold.
  EXPECT_TRUE(std::holds_alternative<std::monostate>(late.result()));
  EXPECT_FALSE(flows->holdsOpenedFile());

  // The next sheet opens the same file: kept while it is open, forgotten when it closes.
  ASSERT_TRUE(std::holds_alternative<std::string>(awaitTask(flows->openFile())));
  // Forgetting counts for the openings before it only: the next one is kept as usual.
  EXPECT_TRUE(flows->holdsOpenedFile());
  flows->forgetOpenedFile();
  EXPECT_FALSE(flows->holdsOpenedFile());
}

// A pasted text is bounded as a file is, by the same limit counted the same
// way, in bytes of UTF-8: at the limit it is taken, one byte over it is
// refused at once (before anything decodes it), with the size when it tells.
// A text of two-byte letters is counted by its bytes, not its letters, and a
// file of the same bytes is read or refused alike.
TEST_F(BackupFlowsTest, APasteIsBoundedAsAFileIsInBytesOfUtf8) {
  const std::string tooLarge =
      "No se pudo pegar: el texto es demasiado grande para ser una copia de la configuración (";
  const std::size_t limit = kMaxBackupFileBytes;
  std::string accented;
  // Half the limit in letters of two bytes each: 4,194,304 letters make exactly 8,388,608 bytes.
  // Counted as letters, twice as much would get through.
  for (std::size_t i = 0; i < limit / 2; ++i) accented += "á";
  const struct {
    const char* what;
    std::string text;
    std::optional<std::string> refusal;
  } cases[] = {
      {"just under", std::string(limit - 1, 'x'), std::nullopt},
      {"at the limit", std::string(limit, 'x'), std::nullopt},
      {"one byte over", std::string(limit + 1, 'x'), tooLarge + "el máximo es 8 MB)"},
      {"twenty megabytes", std::string(20u * 1024 * 1024, 'x'),
       tooLarge + "tiene 20 MB; el máximo es 8 MB)"},
      {"two-byte letters at the limit", accented, std::nullopt},
      {"two-byte letters one byte over", accented + "a", tooLarge + "el máximo es 8 MB)"},
  };
  const fs::path file = env->home.root() / "pegado.json";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The refusal is worked out from the number of bytes alone, so it costs nothing, however long
    // the text is.
    EXPECT_EQ(pastedTextRefusal(c.text.size()), c.refusal);
    auto keeping = flows->keepPasted(c.text);
    if (c.refusal) {
      // Finished before the main loop has run at all, so the refusal cannot have waited for a
      // decoding.
      ASSERT_TRUE(keeping.isDone()) << "refused at once";
      EXPECT_EQ(keeping.result(), (std::variant<std::monostate, std::string, BackupToast>(
                                      BackupToast{*c.refusal, true})));
    } else {
      const auto kept = awaitTask(keeping);
      // A row of x is no backup, yet it is kept and handed back: this step bounds the size only,
      // and the content is judged later.
      ASSERT_TRUE(std::holds_alternative<std::string>(kept));
      // Sizes are compared and not the texts, so a failure prints two numbers and not megabytes of
      // letters.
      EXPECT_EQ(std::get<std::string>(kept).size(), c.text.size());
    }
    // Each case overwrites the file of the one before, and the temporary stream is closed before
    // the file is read.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << c.text;
    bool read = true;
    try {
      // Called without a limit, so the default one is checked against the limit of the paste.
      readBackupFile(file.string());
    } catch (const std::runtime_error&) {
      read = false;
    }
    EXPECT_EQ(read, !c.refusal) << "a file of the same bytes";
  }
}

// A long paste is decoded once, beside the main loop, and the validator takes
// that decoding; one that arrives after its sheet closed, or after a later
// text, is dropped.
TEST_F(BackupFlowsTest, AKeptPasteIsDecodedOnceAndALateOneIsDropped) {
  std::string backup;
  {
    testing_support::FixedBackupClock clock;
    backup = BackupCodec::encode(testing_support::sampleBackup());
  }
  const std::string pasted = "\n  " + backup + "\n";
  const auto kept = awaitTask(flows->keepPasted(pasted));
  ASSERT_TRUE(std::holds_alternative<std::string>(kept));
  // The text comes back with its blanks, as it was pasted, although the validator below finds its
  // decoding by the trimmed form.
  EXPECT_EQ(std::get<std::string>(kept), pasted);
  // A paste is held in the same place as an opened file, so forgetOpenedFile() lets go of either.
  ASSERT_TRUE(flows->holdsOpenedFile());
  BackupImportValidator validate([&](std::string_view t) { return flows->decode(t); });
  EXPECT_EQ(validate(std::string(sip_text::trimBlanks(pasted))), std::nullopt);
  ASSERT_TRUE(validate.data());
  EXPECT_EQ(validate.data()->count(BackupPart::accounts), 3u);

  // The decoding of the first paste is still held at this point. Closing the sheet has to drop
  // that one as well as the one on its way.
  auto closed = flows->keepPasted(backup);
  flows->forgetOpenedFile();  // the sheet closes while it is decoded
  ASSERT_TRUE(testing_support::runUntil([&] { return closed.isDone(); }, 5000));
  EXPECT_TRUE(std::holds_alternative<std::monostate>(closed.result()));
  EXPECT_FALSE(flows->holdsOpenedFile()) << "the backup is not kept for a sheet that closed";

  // Two decodings are under way together, and the earlier text is much the longer. Which one ends
  // first must not matter: the last text given wins.
  auto earlier = flows->keepPasted(backup);
  auto later = flows->keepPasted("{");
  ASSERT_TRUE(testing_support::runUntil([&] { return earlier.isDone() && later.isDone(); }, 5000));
  EXPECT_TRUE(std::holds_alternative<std::monostate>(earlier.result())) << "a later text came";
  // A broken text is no error here. It is returned as it is, for the validator to explain.
  EXPECT_EQ(std::get<std::string>(later.result()), "{");
  // decode() itself throws for a bad text, whether or not that text was kept; it is the validator
  // that turns this into a message.
  EXPECT_THROW(flows->decode("{"), BackupFormatException);
}
