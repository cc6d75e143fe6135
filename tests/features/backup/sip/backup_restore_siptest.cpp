// A backup taken with passwords on one machine, restored with "Reemplazar
// todo" into a program that has nothing yet: its centrals, lines, contacts
// and codes come back, and the lines register at a local kamailio on the real
// engine without the operator typing a password.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "src/features/account/data/memory_secret_store.h"
#include "src/features/account/presentation/accounts_notifier.h"
#include "src/features/backup/presentation/backup_flows.h"
#include "src/features/call/data/sip_engine_provider.h"
#include "src/features/centrals/data/centrals_notifier.h"
#include "src/features/contacts/data/contacts_notifier.h"
#include "src/features/feature_codes/data/feature_codes_notifier.h"
#include "tests/features/backup/codec/backup_fixtures.h"
#include "tests/support/app_container.h"
#include "tests/support/fake_sip_engine.h"
#include "tests/tavrin_linphone/calls/call_fixture.h"
#include "tests/tavrin_linphone/kamailio_bindings.h"
#include "tests/velkira/storage/storage_test_env.h"

using namespace tavrin;
using engine_test::bindingsOf;
using testing_support::AnsweringChooser;
using testing_support::awaitTask;
using testing_support::settleApp;
using testing_support::StorageTestEnv;

namespace {

// A program's state on one data directory: its stores, its engine, its vault.
struct Program {
  // The container takes its engine, keyring and chooser overrides here, before loaded() reads any
  // provider. The lambda captures the chooser by value, so the container shares its ownership with
  // the fixture, which can still change the path between operations.
  Program(std::shared_ptr<SipEngine> engine, std::shared_ptr<AnsweringChooser> chooser) {
    testing_support::useEngine(container, std::move(engine));
    testing_support::useKeyringOnly(container, keyring);
    container.overrideWith(
        backupFileChooserProvider,
        [chooser](platform::state::Ref&) -> std::shared_ptr<BackupFileChooser> { return chooser; });
  }
  // The body runs before any member is destroyed, so work that is still settling finds the keyring
  // and flows alive. Disposal comes after settling, and the last drain runs what disposal itself
  // queued.
  ~Program() {
    settleApp();
    container.dispose();
    platform::drainMicrotasks();
  }
  // Call once, before using the stores or flows: each load is awaited in turn, so a later empty
  // list means nothing is stored, not that loading is unfinished.
  void loaded() {
    awaitTask(container.notifier(centralsProvider).firstLoad());
    awaitTask(container.notifier(contactsProvider).firstLoad());
    awaitTask(container.notifier(accountsProvider).bootstrap());
    settleApp();
  }

  // Each Program has a vault of its own, so a password saved in the first can reach the second
  // only through the backup file.
  std::shared_ptr<MemorySecretStore> keyring = std::make_shared<MemorySecretStore>();
  platform::state::Container container;
  // Built from container, so it must stay declared after it.
  BackupFlows flows{container};
};

class BackupRestoreAtKamailio : public call_test::EngineCalls {
 protected:
  // What the first machine held: a central at the kamailio, two lines that
  // register at start with their passwords, one contact, one code.
  void exportFromTheFirstMachine() {
    // Declared before the Program so that it is destroyed after it; both are gone when this helper
    // returns.
    StorageTestEnv env;
    // With a fake engine here, the bindings counted at the end come from the second program.
    Program first(std::make_shared<testing_support::FakeSipEngine>(), chooser);
    first.loaded();
    Central central;
    central.id = "pbx-1";
    central.name = "Kamailio de prueba";
    central.domain = "127.0.0.1";
    central.port = kamailio.port();
    // The central is saved first because both lines name it by its id, "pbx-1".
    awaitTask(first.container.notifier(centralsProvider).save(central));
    for (const char* user : {"ana", "beto"}) {
      ASSERT_TRUE(
          awaitTask(first.container.notifier(accountsProvider)
                        .save(lineAt(std::string("acc-") + user, user), "pbx-1", kPassword, true))
              .isSuccess());
    }
    ASSERT_TRUE(awaitTask(first.container.notifier(contactsProvider)
                              .save(Contact("ct-1", "Recepción", "100", "acc-ana")))
                    .isSuccess());
    FeatureCode code;
    code.id = "custom-1";
    code.label = "Buzón";
    code.code = "*55";
    // This has to leave custom-1 as the only code, since the restore's toast and the final size
    // check both expect 1.
    awaitTask(first.container.notifier(featureCodesProvider).import({code}, true));
    settleApp();

    BackupExportChoice choice = first.flows.exportChoice();
    // Must be set before buildExport takes the choice, or the file would carry no passwords to
    // restore.
    choice.setIncludePasswords(true);
    auto built = awaitTask(first.flows.buildExport(choice));
    ASSERT_TRUE(std::holds_alternative<BackupExport>(built));
    chooser->path = backupFile;
    ASSERT_EQ(awaitTask(first.flows.save(std::get<BackupExport>(built))),
              (BackupToast{"Archivo guardado", false}));
  }

  // Declared before backupFile, whose initializer uses it. As a fixture member it keeps the file
  // on disk after the first program's storage is gone.
  testing_support::TempDir files;
  std::string backupFile = files.file("tavrin-configuracion.json");
  std::shared_ptr<AnsweringChooser> chooser = std::make_shared<AnsweringChooser>();
};

}  // namespace

TEST_F(BackupRestoreAtKamailio, ReplacingIntoAnEmptyProgramRegistersTheRestoredLines) {
  exportFromTheFirstMachine();
  // A failed ASSERT inside the helper returns only from the helper, so the test has to stop itself
  // here.
  if (HasFatalFailure()) return;
  struct stat info {};
  ASSERT_EQ(::stat(backupFile.c_str(), &info), 0);
  // The mask drops the file type bits: a regular file's 0100600 becomes 0600.
  EXPECT_EQ(info.st_mode & 0777, 0600u) << "a file with passwords is the owner's alone";
  {
    std::ifstream in(backupFile);
    const std::string text(std::istreambuf_iterator<char>(in), {});
    EXPECT_NE(text.find(std::string("\"password\": \"") + kPassword + "\""), std::string::npos);
  }

  StorageTestEnv env;
  auto engine = newEngine();
  Program second(engine, chooser);
  second.loaded();
  ASSERT_TRUE(second.container.read(accountsProvider).empty());

  chooser->path = backupFile;
  auto opened = awaitTask(second.flows.openFile());
  ASSERT_TRUE(std::holds_alternative<std::string>(opened));
  BackupImportValidator validate;
  // The validator returns an error text or nullopt and keeps the decoded backup itself; data() is
  // dereferenced only after nullopt, and validate must outlive the uses below.
  ASSERT_EQ(validate(std::get<std::string>(opened)), std::nullopt);
  BackupImportChoice choice(*validate.data());
  ASSERT_TRUE(choice.passwordsTicked());
  choice.setReplace(true);
  EXPECT_EQ(awaitTask(second.flows.restore(*validate.data(), choice)),
            (BackupToast{"Importado: 1 centrales, 2 cuentas, 1 contactos, 1 códigos.", false}));

  // Registration goes on after restore() has returned, so this polls for up to 20 seconds. Each
  // line needs exactly one binding; a duplicate would keep the condition false.
  const bool bound = testing_support::runUntil(
      [&] { return bindingsOf(kamailio, "acc-ana") == 1 && bindingsOf(kamailio, "acc-beto") == 1; },
      20000);
  EXPECT_TRUE(bound) << kamailio.rpc("ul.dump");
  EXPECT_EQ(second.container.read(centralsProvider).size(), 1u);
  EXPECT_EQ(second.container.read(contactsProvider).size(), 1u);
  EXPECT_EQ(second.container.read(featureCodesProvider).size(), 1u);
  EXPECT_EQ(awaitTask(second.container.read(accountRepositoryProvider)->readPassword("acc-beto")),
            kPassword);
}
