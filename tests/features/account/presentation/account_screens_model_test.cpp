// The decisions of the account and central screens, without widgets, on a
// real settings store, the fake engine and a test keyring: the form checks,
// the account a form builds, the outcomes of a save (registered, keyring
// refused, registration refused), the central form's port and gateway checks,
// its save and delete texts, the accounts list's groups and the filter chip.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "src/features/account/presentation/account_edit_model.h"
#include "src/features/account/presentation/accounts_list_view.h"
#include "src/features/account/presentation/accounts_notifier.h"
#include "src/features/account/domain/keyring_texts.h"
#include "src/features/account/presentation/keyring_state_notifier.h"
#include "src/features/audio/data/audio_settings_notifier.h"
#include "src/features/audio/data/ringtone_settings_notifier.h"
#include "src/features/autoanswer/data/auto_answer_repository.h"
#include "src/features/centrals/data/centrals_notifier.h"
#include "src/features/centrals/presentation/central_edit_model.h"
#include "src/features/diagnostics/data/store_write_health_notifier.h"
#include "tests/features/account/data/test_secret_store.h"
#include "tests/support/app_container.h"
#include "tests/support/fake_sip_engine.h"
#include "tests/support/run_loop.h"
#include "tests/velkira/storage/storage_test_env.h"

namespace tavrin {
namespace {

using namespace testing_support;

// Without a name the central is shown by its domain, which the list and chip tests rely on.
Central central(std::string id, std::string domain, std::optional<std::string> name = {}) {
  Central c;
  c.id = std::move(id);
  c.domain = std::move(domain);
  c.name = std::move(name);
  return c;
}

// Gives each test its own storage, engine, keyring and container, so nothing saved in one is seen
// by the next.
class AccountScreensModel : public ::testing::Test {
 protected:
  // The engine and keyring go into the container before a test reads any provider, so that the
  // notifiers are built on the test doubles.
  AccountScreensModel() {
    useEngine(container, engine);
    useKeyringOnly(container, keyring);
  }
  // Pending work is settled while the providers still exist, then the container is disposed, and
  // last the microtasks that disposal may have queued are run. The members, env among them, are
  // destroyed only after this body.
  ~AccountScreensModel() override {
    settleApp();
    container.dispose();
    platform::drainMicrotasks();
  }
  // Waits for the save to finish, so that a form built next already finds the central.
  void addCentral(const Central& c) { awaitTask(container.notifier(centralsProvider).save(c)); }
  // Call it after addCentral with exactly one central saved: the form then chooses it by itself,
  // while with two it chooses none and would not validate. The spaces are deliberate: the user is
  // saved trimmed as "1001", the password keeps its leading space. Each call starts from a new
  // account, so two forms make two lines.
  AccountEditModel filledForm() {
    AccountEditModel model(container, newSipAccount(), true);
    model.form.user = " 1001 ";
    model.form.password = " s3cr3t";
    return model;
  }

  // Declared first and so destroyed last: the storage outlives the container and everything built
  // on it.
  StorageTestEnv env;
  std::shared_ptr<FakeSipEngine> engine = std::make_shared<FakeSipEngine>();
  std::shared_ptr<TestSecretStore> keyring = std::make_shared<TestSecretStore>();
  platform::state::Container container;
};

TEST_F(AccountScreensModel, TheFormChecksEachFieldAsTheOperatorTypedIt) {
  addCentral(central("pbx-1", "pbx.example"));
  struct Case {
    const char* what;
    std::string user, password, authUser;
    AccountFormErrors expected;
  };
  // The last two cases show what is trimmed. Auth user " pw " is cut to "pw" and equals the
  // password "pw", an error; password "pw " keeps its space, so auth user "pw" differs from it and
  // passes. A password of one space counts as filled in for the same reason.
  const std::vector<Case> cases = {
      {"all good", "1001", "pw", "", {}},
      {"blank user", "   ", "pw", "", {.user = "Obligatorio"}},
      {"empty password", "1001", "", "", {.password = "Obligatoria"}},
      {"a blank password counts", "1001", " ", "", {}},
      {"password in the auth user", "1001", "pw", " pw ", {.authUser = kAuthUserIsPassword}},
      {"auth user near the password", "1001", "pw ", "pw", {}},
  };
  for (const Case& c : cases) {
    // A fresh form for each case, so that no field carries over from the one before.
    AccountEditModel model(container, newSipAccount(), true);
    EXPECT_EQ(model.form.centralId, "pbx-1") << "the only central is chosen";
    model.form.user = c.user;
    model.form.password = c.password;
    model.form.authUser = c.authUser;
    EXPECT_EQ(model.validate(), c.expected) << c.what;
  }

  // With a second central there is no obvious choice: the form leaves it open, validation asks for
  // one, and the hint stays empty until a central is given, as in the preselected form below.
  addCentral(central("pbx-2", "other.example"));
  AccountEditModel twoCentrals(container, newSipAccount(), true);
  EXPECT_EQ(twoCentrals.form.centralId, std::nullopt);
  EXPECT_EQ(twoCentrals.validate().central, kChooseCentral);
  EXPECT_EQ(twoCentrals.centralHint(), "");
  AccountEditModel preselected(container, newSipAccount(), true, "pbx-2");
  EXPECT_EQ(preselected.centralHint(), "other.example:5060 · UDP");
}

TEST_F(AccountScreensModel, TheAuthUserWarningAndTheTagsText) {
  // Spaces around the digits do not count, and an empty auth user is no cause for a warning; the
  // letter in "10a1" is.
  EXPECT_EQ(authUsernameWarning(" 1001 "), std::nullopt);
  EXPECT_EQ(authUsernameWarning(""), std::nullopt);
  EXPECT_EQ(authUsernameWarning("10a1"), std::string(kAuthUserWarning));
  // With no password known there is nothing to compare the auth user with, so there is no error.
  EXPECT_EQ(authUsernameError(std::nullopt, ""), std::nullopt);
  // The text is split at commas, each part trimmed, empty parts dropped and a repeated tag kept
  // only at its first place. The space inside "Turno noche" stays.
  EXPECT_EQ(parseTags(" Ventas , ,Turno noche,Ventas, "),
            (std::vector<std::string>{"Ventas", "Turno noche"}));
  EXPECT_EQ(centralChoiceText(central("a", "pbx.example", "Oficina")), "Oficina · pbx.example");
  // A name of only spaces counts as no name, so the domain stands alone.
  EXPECT_EQ(centralChoiceText(central("a", "pbx.example", "  ")), "pbx.example");
}

TEST_F(AccountScreensModel, SavingRegistersOnceAndNamesTheLineByItsCentral) {
  addCentral(central("pbx-1", "pbx.example"));
  AccountEditModel model = filledForm();
  model.form.tags = "A, B";
  // True asks for the line to be registered after it is saved; the tests that pass false only need
  // it stored.
  const AccountSaveResult result = awaitTask(model.save(true));
  EXPECT_EQ(result.outcome, AccountSaveOutcome::saved);
  EXPECT_EQ(result.toast, "Registrada: 1001@pbx.example");
  int registrations = 0;
  // rfind with position 0 matches only at the start of the text, and the comparison adds 1 or 0,
  // so this counts the commands that begin with registerAccount. Two would mean that both the save
  // and the list's own reaction registered the line.
  for (const auto& c : engine->commandTexts()) registrations += c.rfind("registerAccount", 0) == 0;
  EXPECT_EQ(registrations, 1);
  const auto saved = container.notifier(accountsProvider).byId(model.account().id);
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->account().username, "1001");
  EXPECT_EQ(saved->account().tags, (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(awaitTask(container.notifier(accountsProvider).savedPassword(model.account().id)),
            " s3cr3t")
      << "the password is kept as typed";
}

TEST_F(AccountScreensModel, ARefusedRegistrationAndARefusedKeyringAreTold) {
  addCentral(central("pbx-1", "pbx.example"));
  // Arms a failure for the next registerAccount only, so it must come before the save that is to
  // meet it.
  engine->failNext("registerAccount", "Forbidden");
  const AccountSaveResult refused = awaitTask(filledForm().save(true));
  EXPECT_EQ(refused.outcome, AccountSaveOutcome::registrationFailed);
  // The line is stored before it is registered, so a refused registration is told as saved but not
  // registered, with the engine's own reason in the text.
  EXPECT_EQ(refused.toast.rfind("Guardada, pero no se pudo registrar: ", 0), 0u) << refused.toast;
  EXPECT_NE(refused.toast.find("Forbidden"), std::string::npos) << refused.toast;

  // The store's default reach is refused, and for that the outcome comes without a toast; a
  // keyring that does not answer does get one, as the next test shows.
  keyring->refuseWrites = true;
  const AccountSaveResult keyringRefused = awaitTask(filledForm().save(false));
  EXPECT_EQ(keyringRefused.outcome, AccountSaveOutcome::keyringRefused);
  EXPECT_TRUE(keyringRefused.toast.empty());

}

// A keyring that has not answered yet (it starts after the program): the save
// is refused as by a keyring, and told as a silent one, so the operator waits
// for it instead of retyping the password.
TEST_F(AccountScreensModel, AKeyringThatDoesNotAnswerIsToldAsSilent) {
  // Only reads are refused, and still the save fails: it depends on the vault having been read.
  // Set before the form saves, so that the keyring has not answered even once.
  keyring->refuseReads = true;
  keyring->reach = SecretStoreReach::notAnswering;
  addCentral(central("pbx-1", "pbx.example"));
  const AccountSaveResult silent = awaitTask(filledForm().save(false));
  EXPECT_EQ(silent.outcome, AccountSaveOutcome::keyringRefused);
  EXPECT_NE(silent.toast.find("no responde"), std::string::npos) << silent.toast;
  // The line itself is not stored either, so no account is left behind without its password.
  EXPECT_TRUE(container.read(accountsProvider).empty()) << "nothing was kept";
}

// The data folder went away under the open databases: the line's save and
// its removal say in one sentence what was not done and why, and, as the form
// tells it, the shell does not tell it again.
TEST_F(AccountScreensModel, ALineTheDataFolderRefusesIsToldOnceWithTheCause) {
  addCentral(central("pbx-1", "pbx.example"));
  // Saved while the folder is still in place, so that there is a stored line for the removal
  // further down.
  AccountEditModel kept = filledForm();
  ASSERT_EQ(awaitTask(kept.save(false)).outcome, AccountSaveOutcome::saved);
  auto& health = container.notifier(storeWriteHealthProvider);
  const std::filesystem::path away = env.dataDir.string() + "-fuera";
  // Renamed, not deleted, so that the path is gone for the stores but the data can be put back at
  // the end.
  std::filesystem::rename(env.dataDir, away);

  const AccountSaveResult refused = awaitTask(filledForm().save(true));
  EXPECT_EQ(refused.outcome, AccountSaveOutcome::storageFailed);
  EXPECT_EQ(refused.toast,
            "No se pudo guardar la cuenta: la carpeta de datos ya no está (se borró o se movió).");
  // takeNotice is what the shell would tell; it is empty because the toast already told the cause.
  // The problem is still recorded in the state, as the checks after it show.
  EXPECT_EQ(health.takeNotice(), std::nullopt) << "the form told it";
  ASSERT_FALSE(health.state().problems.empty());
  EXPECT_EQ(health.state().problems.back(),
            (StoreWriteProblem{StoreArea::lines, VelkiraWriteCause::folderGone}));

  // False opens the form on an existing line, here the one saved before the folder went away.
  AccountEditModel editing(container, kept.account(), false);
  const Result<void> removal = awaitTask(editing.remove());
  ASSERT_TRUE(removal.isError());
  // Only the start of the message is fixed; more text follows the cause, and the check leaves it
  // open.
  EXPECT_EQ(removal.failure()->message().rfind(
                "No se pudo borrar la cuenta: la carpeta de datos ya no está (se borró o se "
                "movió). ",
                0),
            0u)
      << removal.failure()->message();
  EXPECT_EQ(health.takeNotice(), std::nullopt);
  // A removal that the storage refused must leave the line in the list, or the screen would show
  // as deleted what is still stored.
  EXPECT_TRUE(container.notifier(accountsProvider).byId(kept.account().id)) << "still there";
  // Puts the folder back where env.dataDir points before the fixture winds down.
  std::filesystem::rename(away, env.dataDir);
}

TEST_F(AccountScreensModel, TheCentralFormChecksPortAndGateway) {
  struct Case {
    std::string port;
    bool valid;
  };
  // Valid ports run from 1 to 65535, so both ends are tried with their neighbours 0 and 65536.
  // Text and an empty field fail, while spaces around a number are ignored.
  for (const Case& c : std::vector<Case>{{"0", false},
                                         {"1", true},
                                         {"65535", true},
                                         {"65536", false},
                                         {"abc", false},
                                         {"", false},
                                         {" 5060 ", true}}) {
    CentralEditModel model(std::nullopt);
    // The host is filled in so that the form is complete but for the port under test.
    model.form.host = "pbx";
    model.form.port = c.port;
    EXPECT_EQ(model.validate().port.has_value(), !c.valid) << "port \"" << c.port << "\"";
  }
  CentralEditModel model(std::nullopt);
  EXPECT_EQ(model.validate().host, "Obligatorio");
  model.form.host = " pbx ";
  model.form.name = "   ";
  // Only WSS needs a gateway address, so choosing it makes the empty field an error.
  model.form.transport = SipTransport::wss;
  EXPECT_EQ(model.validate().wsUrl, "Obligatorio");
  model.form.wsUrl = " wss://gw/ws ";
  // A blank name is no error, and the port was never touched, so the form's own default must be a
  // valid one.
  EXPECT_FALSE(model.validate().any());
  EXPECT_EQ(model.build().wsUrl, "wss://gw/ws");
  // The form still holds the gateway text; it is build that leaves it out for a transport other
  // than WSS.
  model.form.transport = SipTransport::tcp;
  const Central built = model.build();
  EXPECT_EQ(built.wsUrl, std::nullopt) << "a gateway typed before leaving WSS is dropped";
  EXPECT_EQ(built.name, std::nullopt);
  // The name of spaces became none, so the title falls back to the trimmed host.
  EXPECT_EQ(built.title(), "pbx");
  EXPECT_EQ(built.id.rfind("pbx-", 0), 0u);
}

TEST_F(AccountScreensModel, SavingACentralCountsItsAccountsAndDeletingWaitsForThem) {
  Central c = central("pbx-1", "pbx.example", "Oficina");
  addCentral(c);
  // No line uses the central yet, so the text has no count; the same save further down, with two
  // lines, adds it.
  EXPECT_EQ(awaitTask(CentralEditModel::save(container, c, false)).second, "Guardada: Oficina");
  // Neither form names a central: pbx-1 is the only one, so both lines go to it.
  for (const char* user : {"1001", "1002"}) {
    AccountEditModel model = filledForm();
    model.form.user = user;
    ASSERT_EQ(awaitTask(model.save(false)).outcome, AccountSaveOutcome::saved);
  }
  // Lines carry their own copy of the central's port, so saving the central has to rewrite them.
  // Both must read 5070 afterwards, and the count in the toast is the number of lines updated.
  c.port = 5070;
  EXPECT_EQ(awaitTask(CentralEditModel::save(container, c, true)).second,
            "Guardada: Oficina (2 cuentas actualizadas)");
  for (const auto& m : container.read(accountsProvider)) EXPECT_EQ(m.account().port, 5070);
  const auto counts = container.notifier(accountsProvider).countByCentral();
  // The refusal is worked out only from the counts handed in. The real ones give 2 cuentas; the
  // hand-made maps below try the singular and the case with no lines, without deleting anything.
  EXPECT_EQ(CentralEditModel::deleteRefusal(c, counts),
            "Oficina tiene 2 cuentas: pasalas a otra central o borralas primero");
  EXPECT_EQ(CentralEditModel::deleteRefusal(c, {{"pbx-1", 1}}),
            "Oficina tiene 1 cuenta: pasalas a otra central o borralas primero");
  EXPECT_EQ(CentralEditModel::deleteRefusal(c, {}), std::nullopt);
  // Both lines still belong to the central here and it is removed all the same: remove does not
  // consult deleteRefusal, so a caller has to ask that first.
  awaitTask(CentralEditModel::remove(container, c.id));
  EXPECT_TRUE(container.read(centralsProvider).empty());
}

TEST_F(AccountScreensModel, TheAccountsListGroupsByCentralAndTheChipAppearsWithTwo) {
  SipAccount a = newSipAccount();
  a.id = "acc-a";
  a.username = "1001";
  a.domain = "pbx.example";
  a.tags = {"Ventas"};
  // Copies of the first account, so what is not set again carries over: both share its domain, and
  // the third also keeps the tag Ventas.
  SipAccount b = a;
  b.id = "acc-b";
  b.username = "2001";
  b.tags = {};
  SipAccount orphan = a;
  orphan.id = "acc-c";
  orphan.username = "3001";
  // The accounts are listed in another order than the centrals, and the last one names a central
  // that does not exist, so that the order of the groups can be told from that of the accounts.
  const std::vector<SipAccountModel> accounts = {SipAccountModel(a, true, "pbx-2"),
                                                 SipAccountModel(b, false, "pbx-1"),
                                                 SipAccountModel(orphan, true, "pbx-gone")};
  const std::vector<Central> centrals = {central("pbx-1", "uno.example", "Sede"),
                                         central("pbx-2", "dos.example")};
  // Stands in for the engine's states: one line failed, the others have the default state, which
  // reads "Sin registrar".
  auto states = [](const std::string& id) {
    return id == "acc-a" ? RegistrationState::failed("Forbidden") : RegistrationState{};
  };
  const AccountsListView all = presentAccounts(accounts, centrals, std::nullopt, states);
  ASSERT_EQ(all.groups.size(), 3u);
  // Groups follow the order of the centrals, so pbx-1 comes first although its line is second.
  // Headings are the title in capitals, with the domain where there is no name, and lines whose
  // central is unknown gather at the end.
  EXPECT_EQ(all.groups[0].heading, "SEDE");
  EXPECT_EQ(all.groups[1].heading, "DOS.EXAMPLE");
  EXPECT_EQ(all.groups[2].heading, "SIN CENTRAL");
  EXPECT_EQ(all.groups[1].rows[0].subtitle, "Interno 1001 · Registro al abrir: Sí · Ventas");
  EXPECT_EQ(all.groups[1].rows[0].statusText, "Error: Forbidden");
  // Without tags the subtitle ends after the registration part, with no trailing separator.
  EXPECT_EQ(all.groups[0].rows[0].subtitle, "Interno 2001 · Registro al abrir: No");
  EXPECT_EQ(all.groups[0].rows[0].statusText, "Sin registrar");
  EXPECT_EQ(presentAccounts(accounts, centrals, "pbx-none", states).emptyText,
            "No hay cuentas en esta central.");

  const std::map<std::string, int> counts = {{"pbx-1", 1}};
  // A single central leaves nothing to filter by, so the chip is hidden.
  EXPECT_FALSE(centralFilterView({centrals[0]}, std::nullopt, counts).visible);
  const CentralFilterView chip = centralFilterView(centrals, "pbx-2", counts);
  EXPECT_EQ(chip.label, "Central: dos.example");
  EXPECT_TRUE(chip.clearable);
  // Two centrals give three entries, as one comes before them; the centrals start at index 1. A
  // central missing from the counts shows 0, as pbx-2 does here.
  ASSERT_EQ(chip.entries.size(), 3u);
  EXPECT_EQ(chip.entries[1].text, "Sede (1)");
  EXPECT_EQ(chip.entries[2].text, "dos.example (0)");
  EXPECT_TRUE(chip.entries[2].current);
  // A filter left on a central that no longer exists reads as no filter, so the label never shows
  // a dead id.
  EXPECT_EQ(centralFilterView(centrals, "pbx-deleted", counts).label, "Central: todas");
}

// Deleting a line takes its own answering machine, audio profile and ringtone
// with it; another line's stay, so that a later line given the same id does
// not inherit a stranger's settings.
TEST_F(AccountScreensModel, DeletingALineForgetsItsOwnMachineProfileAndRingtone) {
  addCentral(central("pbx-1", "pbx.example"));
  AccountEditModel first = filledForm();
  ASSERT_EQ(awaitTask(first.save(false)).outcome, AccountSaveOutcome::saved);
  AccountEditModel second = filledForm();
  second.form.user = "1002";
  ASSERT_EQ(awaitTask(second.save(false)).outcome, AccountSaveOutcome::saved);
  const std::string gone = first.account().id;
  const std::string kept = second.account().id;
  // Both lines get the same three settings, so the second is the control: a removal that cleared
  // whole stores would fail on it.
  for (const std::string& id : {gone, kept}) {
    AutoAnswerConfig machine;
    machine.enabled = true;
    awaitTask(container.notifier(autoAnswerProvider).save(id, machine));
    awaitTask(container.notifier(audioSettingsProvider).assign(CascadeLevel::line, id, "auto"));
    awaitTask(container.notifier(ringtoneSettingsProvider)
                  .assign(CascadeLevel::line, id, "builtin:bell.wav"));
  }

  // A form opened anew on the saved line, as the operator would do to delete it.
  AccountEditModel editing(container, first.account(), false);
  ASSERT_FALSE(awaitTask(editing.remove()).isError());

  auto& machines = container.notifier(autoAnswerProvider);
  // Asking for a line without a stored machine yields a configuration that is not enabled, not a
  // failure.
  EXPECT_FALSE(machines.of(gone).enabled);
  EXPECT_TRUE(machines.of(kept).enabled);
  // Taken after the removal has finished, so that the maps show its result.
  const auto& profiles = container.notifier(audioSettingsProvider).state().assignment.byLine();
  const auto& ringtones = container.notifier(ringtoneSettingsProvider).state().byLine();
  EXPECT_FALSE(profiles.count(gone) > 0);
  EXPECT_TRUE(profiles.count(kept) > 0);
  EXPECT_FALSE(ringtones.count(gone) > 0);
  EXPECT_TRUE(ringtones.count(kept) > 0);
}

}  // namespace
}  // namespace tavrin

namespace tavrin {
namespace {

// A line whose password waits in a keyring that has not answered: its form
// says so, asks for no password, and saves its other fields without
// touching the password, which is there once the keyring answers.
TEST_F(AccountScreensModel, AWaitingLinesFormSavesItsOtherFieldsWithoutThePassword) {
  addCentral(central("pbx-1", "pbx.example"));
  SipAccount account;
  account.id = "acc-1";
  account.username = "1001";
  account.domain = "pbx.example";
  // Saved through the model itself, not through a form, so the line is in the database while
  // nothing has yet touched the keyring.
  awaitTask(SipAccountModel(account, true, std::string("pbx-1")).save());
  // put bypasses the recording and the refusals of the store, so the password is there but
  // vaultWrites stays empty for the check below.
  keyring->put("sip_passwords", R"({"acc-1":"uno"})");
  // Refused from before bootstrap on, so that the very first reading of the vault finds a silent
  // keyring.
  keyring->refuseReads = true;
  keyring->reach = SecretStoreReach::notAnswering;
  awaitTask(container.notifier(accountsProvider).bootstrap());
  // The keyring's state may change only after bootstrap's task is done, so the loop runs until it
  // reads silent; a form built earlier could miss that the password waits.
  ASSERT_TRUE(runUntil([&] {
    return container.read(keyringStateProvider).reach == KeyringReach::silent;
  }));

  AccountEditModel model(container, account, false);
  EXPECT_TRUE(model.passwordWaits());
  EXPECT_EQ(model.passwordNote(), passwordFieldKeyringNote(LineKeyringWait::keyring));
  model.form.label = "Recepción";
  // An empty password would normally be an error, but here it is only not at hand yet, and asking
  // for it would invite retyping.
  EXPECT_FALSE(model.validate().password) << "no password asked for";
  const AccountSaveResult saved = awaitTask(model.save(false));
  EXPECT_EQ(saved.outcome, AccountSaveOutcome::saved) << saved.toast;
  EXPECT_EQ(container.notifier(accountsProvider).byId("acc-1")->account().label,
            std::optional<std::string>("Recepción"));
  // The vault keeps the passwords as one text under a single key, so a write made before reading
  // it could replace the other entries too.
  EXPECT_TRUE(keyring->vaultWrites.empty()) << "the password was not touched";

  keyring->refuseReads = false;
  // The keyring answers now, and the password stored before the form was saved comes back
  // unchanged.
  EXPECT_EQ(awaitTask(container.read(accountRepositoryProvider)->readPassword("acc-1")), "uno");

  // A new line's form always asks for its password.
  AccountEditModel fresh(container, newSipAccount(), true);
  EXPECT_FALSE(fresh.passwordWaits());
  EXPECT_TRUE(fresh.validate().password);
}

}  // namespace
}  // namespace tavrin
