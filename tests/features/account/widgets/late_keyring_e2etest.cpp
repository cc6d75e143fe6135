// The password vault against a real gnome-keyring-daemon that comes up after
// the program, as it often does at login, worked through the window as an
// operator would. Three lines at two kamailio centrals, each central with its
// own password; their passwords in the keyring item an older version wrote
// (one for every data folder). Whatever the operator answers while the
// keyring is silent, the next start registers every line with its own
// password. A second data folder over the same keyring, started before or
// after the install, neither sees nor changes the install's passwords. A
// desktop without any keyring service works with the plain file, and a
// keyring killed and started again while the program runs is used again.
#include <gtest/gtest.h>

#include <atspi/atspi.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "src/features/account/data/account_repository.h"
#include "src/features/account/data/password_vault.h"
#include "src/features/account/domain/keyring_texts.h"
#include "src/features/account/domain/sip_account_model.h"
#include "src/features/account/presentation/accounts_notifier.h"
#include "src/features/centrals/data/centrals_notifier.h"
#include "src/features/diagnostics/domain/health_check.h"
#include "tests/support/e2e/accessibility_session.h"
#include "tests/support/e2e/late_keyring.h"
#include "tests/support/e2e/seeded_program.h"
#include "tests/support/peer_process.h"
#include "tests/support/run_loop.h"
#include "tests/support/ui/ui_env.h"
#include "tests/tavrin_linphone/kamailio_bindings.h"
#include "tests/velkira/storage/storage_test_env.h"
#include "velkira/src/storage/velkira_storage.h"

namespace {

using namespace testing_support;

constexpr int kLateKeyringStepMs = 10000;
constexpr int kLateKeyringRegisterMs = 30000;

const std::vector<std::string> kLateKeyringLines = {"acc-recepcion", "acc-soporte", "acc-ventas"};
const char* kFrontDeskPassword = "clave-uno";
const char* kSalesPassword = "clave-dos";

// How many times the text appears in the names of the window's objects
// (labels, switches, toasts), read afresh.
int lateKeyringCount(const AccessibleNode& app, const std::string& text) {
  atspi_accessible_clear_cache(app.get());
  const std::string tree = accessibleTree(app);
  int n = 0;
  for (std::size_t at = tree.find(text); at != std::string::npos; at = tree.find(text, at + 1)) ++n;
  return n;
}

// The keyring attributes of the item older versions shared among every
// data folder, and of one data folder's own item.
std::vector<std::string> lateKeyringSharedItem() {
  return {"xdg:schema", "com.tavrin.diduzav.Secret", "key", "sip_passwords"};
}
std::vector<std::string> lateKeyringFolderItem(const StorageTestEnv& in,
                                               const char* key = "sip_passwords") {
  return {"xdg:schema",       "com.tavrin.diduzav.FolderSecret", "key", key, "folder",
          in.dataDir.string()};
}

// The three lines' passwords as the vault keeps them.
std::string lateKeyringPasswordsJson() {
  return std::string(R"({"acc-recepcion":")") + kFrontDeskPassword + R"(","acc-soporte":")" +
         kFrontDeskPassword + R"(","acc-ventas":")" + kSalesPassword + R"("})";
}

// Whether the text shows in the window within a step.
bool lateKeyringShows(const AccessibleNode& app, const std::string& text) {
  return waitUntil([&] { return app.find(text, "", false).has_value(); }, kLateKeyringStepMs, 200);
}

class LateKeyringVault : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (run under xvfb-run)";
    AccessibilitySession::shared();
    setenv("NO_AT_BRIDGE", "1", 1);
    ASSERT_TRUE(ensureUi());
    ASSERT_TRUE(frontDesk.waitReady());
    ASSERT_TRUE(sales.waitReady());
    // Installed on this desktop (it can be asked for while it is not running).
    keyring = std::make_unique<testing_support::LateKeyring>(
        AccessibilitySession::shared().busAddress(), AccessibilitySession::shared().servicesDir());
  }
  void TearDown() override { keyring.reset(); }

  // What today's main leaves: two centrals, three lines that register at
  // start, their passwords in the keyring's one shared item.
  void seedOlderInstall(const StorageTestEnv& in, bool withPasswords = true) {
    auto centrals = tavrin::CentralsNotifier::create();
    awaitTask(centrals->firstLoad());
    for (auto [id, kamailio] : {std::pair<const char*, Kamailio*>{"pbx-1", &frontDesk},
                                std::pair<const char*, Kamailio*>{"pbx-2", &sales}}) {
      tavrin::Central c;
      c.id = id;
      c.domain = "127.0.0.1";
      c.port = kamailio->port();
      awaitTask(centrals->save(c));
    }
    struct Seed {
      const char* id;
      const char* label;
      const char* user;
      const char* central;
      Kamailio* at;
    } seeds[] = {{"acc-recepcion", "Recepción", "201", "pbx-1", &frontDesk},
                 {"acc-soporte", "Soporte", "202", "pbx-1", &frontDesk},
                 {"acc-ventas", "Ventas", "203", "pbx-2", &sales}};
    for (const Seed& s : seeds) {
      tavrin::SipAccount a;
      a.id = s.id;
      a.label = s.label;
      a.username = s.user;
      a.domain = "127.0.0.1";
      a.port = s.at->port();
      awaitTask(tavrin::SipAccountModel(a, true, s.central).save());
    }
    StorageTestEnv::settle();
    (void)in;
    if (!withPasswords) return;
    ASSERT_TRUE(keyring->start());
    ASSERT_TRUE(keyring->store("Tavrin Diduzav: sip_passwords", lateKeyringSharedItem(),
                               lateKeyringPasswordsJson()));
    keyring->stop();
  }

  int boundAll() {
    int n = 0;
    for (const auto& id : {"acc-recepcion", "acc-soporte"})
      n += engine_test::bindingsOf(frontDesk, id);
    n += engine_test::bindingsOf(sales, "acc-ventas");
    return n;
  }

  // The next start, keyring up: every line registers with its own password
  // at its own central, with nobody touching anything.
  void expectEveryLineRegistersAfterARestart(const StorageTestEnv& in, const std::string& log) {
    if (!keyring->running()) {
      ASSERT_TRUE(keyring->start());
    }
    SeededProgram again(in, log);
    ASSERT_TRUE(again.app) << again.process->output();
    EXPECT_TRUE(waitUntil([&] { return boundAll() == 3; }, kLateKeyringRegisterMs, 200))
        << frontDesk.rpc("ul.dump") << sales.rpc("ul.dump") << again.process->output();
    EXPECT_FALSE(std::filesystem::exists(in.dataDir / "passwords.json"))
        << "nothing went to the plain file";
    stopAndSeeEveryLineLeave(again);
  }

  // The edit screen of a line, from the settings.
  void openLine(const AccessibleNode& app, const std::string& rowName) {
    if (!app.findFresh(rowName, "push button")) {
      if (!app.findFresh("Cuentas SIP", "push button")) {
        ASSERT_TRUE(pressNamed(app, "Ajustes")) << accessibleTree(app);
      }
      ASSERT_TRUE(pressNamed(app, "Cuentas SIP")) << accessibleTree(app);
    }
    ASSERT_TRUE(pressNamed(app, rowName)) << accessibleTree(app);
    ASSERT_TRUE(app.waitFor("Editar cuenta", "", kLateKeyringStepMs)) << accessibleTree(app);
  }

  std::optional<std::string> ownItem(const StorageTestEnv& in) const {
    return keyring->lookup(lateKeyringFolderItem(in));
  }
  std::optional<std::string> sharedItem() const { return keyring->lookup(lateKeyringSharedItem()); }

  // Ventas's password typed into its line and saved while the keyring
  // cannot take it: the offer of the plain file comes, saying why.
  void saveSalesUntilTheFileIsOffered(const AccessibleNode& app, const std::string& rowName,
                                      tavrin::KeyringReach reach, const char* why) {
    ASSERT_NO_FATAL_FAILURE(openLine(app, rowName));
    ASSERT_TRUE(setTextNamed(app, "Contraseña SIP", kSalesPassword, "password text"));
    ASSERT_TRUE(pressNamed(app, "Guardar y registrar"));
    ASSERT_TRUE(app.waitFor(tavrin::keyringRefusal(tavrin::VaultOperation::save, reach), "",
                            kLateKeyringStepMs))
        << why << accessibleTree(app);
  }

  // The offer taken: Ventas is saved in the file and registers.
  void takeTheFileForSales(const AccessibleNode& app, SeededProgram& program) {
    ASSERT_TRUE(pressNamed(app, "Guardar sin cifrar")) << accessibleTree(app);
    ASSERT_TRUE(app.waitFor("Registrada: Ventas", "", kLateKeyringStepMs)) << accessibleTree(app);
    EXPECT_TRUE(waitUntil([&] { return engine_test::bindingsOf(sales, "acc-ventas") == 1; },
                          kLateKeyringRegisterMs, 200))
        << sales.rpc("ul.dump") << program.process->output();
  }

  // The offer declined: it goes.
  void declineTheFile(const AccessibleNode& app) {
    ASSERT_TRUE(pressNamed(app, "Cancelar")) << accessibleTree(app);
    ASSERT_TRUE(waitUntil([&] { return !app.findFresh("Guardar sin cifrar", "push button"); },
                          kLateKeyringStepMs))
        << accessibleTree(app);
  }

  // The program stopped: every line leaves its central.
  void stopAndSeeEveryLineLeave(SeededProgram& program) {
    program.process->stop(8000);
    ASSERT_TRUE(waitUntil([&] { return boundAll() == 0; }, kLateKeyringStepMs, 200));
  }

  // Back (Alt+←) until the button is there, a few screens at most.
  void backUntil(const AccessibleNode& app, const std::string& name, const std::string& role) {
    for (int i = 0; i < 3 && !app.findFresh(name, role); ++i) {
      ASSERT_TRUE(pressNamed(app, "Volver (Alt+←)")) << accessibleTree(app);
      runFor(300);
    }
  }

  Kamailio frontDesk{kFrontDeskPassword};
  Kamailio sales{kSalesPassword};
  StorageTestEnv env;
  std::unique_ptr<testing_support::LateKeyring> keyring;
};

// Saving an edited line while the keyring is silent, declining the file,
// then saving lines once it answers: no password is lost.
TEST_F(LateKeyringVault, ASaveRefusedWhileTheKeyringIsSilentLosesNoPassword) {
  seedOlderInstall(env);
  {
    SeededProgram program(env);
    ASSERT_TRUE(program.app) << program.process->output();
    const AccessibleNode& app = program.app;
    ASSERT_NO_FATAL_FAILURE(saveSalesUntilTheFileIsOffered(
        app, "Ventas · Sin registrar", tavrin::KeyringReach::silent, "the offer says why"));
    ASSERT_NO_FATAL_FAILURE(declineTheFile(app));
    // Still told as a keyring that does not answer, the offer gone.
    ASSERT_TRUE(app.waitFor(
        tavrin::keyringRefusal(tavrin::VaultOperation::save, tavrin::KeyringReach::silent), "",
        kLateKeyringStepMs))
        << accessibleTree(app);

    // The keyring comes up: the lines register by themselves.
    ASSERT_TRUE(keyring->start());
    EXPECT_TRUE(waitUntil([&] { return boundAll() == 3; }, kLateKeyringRegisterMs, 200))
        << frontDesk.rpc("ul.dump") << sales.rpc("ul.dump") << program.process->output();

    // The same line saved again, and another one.
    ASSERT_TRUE(pressNamed(app, "Guardar y registrar"));
    ASSERT_TRUE(app.waitFor("Registrada: Ventas", "", kLateKeyringStepMs)) << accessibleTree(app);
    ASSERT_NO_FATAL_FAILURE(openLine(app, "Soporte · Registrada"));
    ASSERT_TRUE(waitUntil(
        [&] {
          auto field = app.findFresh("Contraseña SIP", "password text");
          if (!field) return false;
          AtspiText* text = atspi_accessible_get_text_iface(field->get());
          if (!text) return false;
          const int n = atspi_text_get_character_count(text, nullptr);
          g_object_unref(text);
          return n > 0;
        },
        kLateKeyringStepMs, 100))
        << "the saved password fills the form";
    ASSERT_TRUE(pressNamed(app, "Guardar y registrar"));
    ASSERT_TRUE(app.waitFor("Registrada: Soporte", "", kLateKeyringStepMs)) << accessibleTree(app);
    program.process->stop(8000);
  }
  const auto own = ownItem(env);
  ASSERT_TRUE(own) << "the data folder has its own vault now";
  for (const auto& id : kLateKeyringLines) EXPECT_NE(own->find(id), std::string::npos) << id;
  EXPECT_TRUE(sharedItem())
      << "the shared item was copied, not removed: another folder may hold the same lines";
  expectEveryLineRegistersAfterARestart(env, "program-again.log");
}

// "Guardar sin cifrar" while the keyring is silent: the line is saved in the
// file and registers; the keyring's item stays as it is and the operator is
// told; once the keyring answers, its passwords come into the file and the
// keyring's copy goes, and the next start registers every line from the file.
TEST_F(LateKeyringVault, TheFileChosenWhileTheKeyringIsSilentTakesItsPasswordsOnceItAnswers) {
  seedOlderInstall(env);
  {
    SeededProgram program(env);
    ASSERT_TRUE(program.app) << program.process->output();
    const AccessibleNode& app = program.app;
    ASSERT_NO_FATAL_FAILURE(saveSalesUntilTheFileIsOffered(
        app, "Ventas · Sin registrar", tavrin::KeyringReach::silent, "the offer says why"));
    ASSERT_NO_FATAL_FAILURE(takeTheFileForSales(app, program));
    EXPECT_TRUE(std::filesystem::exists(env.dataDir / "passwords.json"));

    // The copy left in the keyring is told, for as long as it is there.
    ASSERT_NO_FATAL_FAILURE(
        backUntil(app, "Contraseñas SIP en el llavero del sistema", "toggle button"));
    ASSERT_TRUE(pressNamed(app, "Estado de la app")) << accessibleTree(app);
    const std::string told =
        std::string("Se guardan SIN CIFRAR en un archivo de esta computadora.\n") +
        tavrin::kHealthKeyringCopyLeft;
    EXPECT_TRUE(lateKeyringShows(app, told)) << accessibleTree(app);

    // Ajustes and the board: the other two lines' passwords wait in the
    // keyring's copy, in this mode too, and they say so for as long as they
    // wait. (What a switch turned on says is the accounts' unit test's: a
    // switch worked through the accessibility action toggles twice.)
    ASSERT_TRUE(pressNamed(app, "Volver (Alt+←)")) << accessibleTree(app);
    EXPECT_TRUE(
        lateKeyringShows(app,
                         "No: se guardan sin cifrar en un archivo. Las contraseñas de 2 líneas "
                         "(Recepción, Soporte) siguen en el llavero del sistema, que no responde "
                         "todavía: pasan solas al archivo y las líneas se registran cuando "
                         "responda."))
        << accessibleTree(app);
    ASSERT_TRUE(pressNamed(app, "Líneas")) << accessibleTree(app);
    const tavrin::LineKeyringTexts inCopy = tavrin::lineKeyringTexts(tavrin::LineKeyringWait::copy);
    EXPECT_TRUE(
        waitUntil([&] { return lateKeyringCount(app, inCopy.note) == 2; }, kLateKeyringStepMs, 200))
        << accessibleTree(app);
    EXPECT_EQ(lateKeyringCount(app, inCopy.switchTooltip), 2) << accessibleTree(app);
    EXPECT_EQ(lateKeyringCount(app, tavrin::kPasswordMissing), 0) << accessibleTree(app);
    EXPECT_EQ(lateKeyringCount(app, "las contraseñas siguen en el archivo"), 0);

    // The keyring comes up: its passwords come into the file, and the lines
    // register by themselves; nothing waits any more.
    ASSERT_TRUE(keyring->start());
    EXPECT_TRUE(waitUntil([&] { return boundAll() == 3; }, kLateKeyringRegisterMs, 200))
        << "the lines whose passwords came in register, with no restart" << frontDesk.rpc("ul.dump")
        << sales.rpc("ul.dump") << program.process->output();
    EXPECT_TRUE(
        waitUntil([&] { return lateKeyringCount(app, inCopy.note) == 0; }, kLateKeyringStepMs, 200))
        << accessibleTree(app);
    EXPECT_EQ(lateKeyringCount(app, tavrin::kPasswordMissing), 0) << accessibleTree(app);
    EXPECT_TRUE(sharedItem()) << "copied, not removed: another folder may hold the same lines";
    ASSERT_NO_FATAL_FAILURE(stopAndSeeEveryLineLeave(program));
  }
  EXPECT_FALSE(ownItem(env)) << "nothing of this folder left in the keyring";
  keyring->stop();
  SeededProgram again(env, "program-again.log");
  ASSERT_TRUE(again.app) << again.process->output();
  EXPECT_TRUE(waitUntil([&] { return boundAll() == 3; }, kLateKeyringRegisterMs, 200))
      << "every line registers from the file" << frontDesk.rpc("ul.dump") << sales.rpc("ul.dump")
      << again.process->output();
  stopAndSeeEveryLineLeave(again);
}

// A second data folder (a restore tried on the same desktop) with the same
// lines and no passwords of its own: it copies those lines' passwords from
// the item older versions shared (which the first folder left in place for
// it), and removing a line there takes nothing from the first.
TEST_F(LateKeyringVault, ASecondDataFolderWithTheSameLinesChangesNothingOfTheFirstOnes) {
  seedOlderInstall(env);
  ASSERT_TRUE(keyring->start());
  {
    SeededProgram first(env);
    ASSERT_TRUE(first.app) << first.process->output();
    EXPECT_TRUE(waitUntil([&] { return boundAll() == 3; }, kLateKeyringRegisterMs, 200))
        << frontDesk.rpc("ul.dump") << sales.rpc("ul.dump") << first.process->output();
    ASSERT_NO_FATAL_FAILURE(stopAndSeeEveryLineLeave(first));
  }
  {
    StorageTestEnv second;
    seedOlderInstall(second, /*withPasswords=*/false);
    ASSERT_TRUE(keyring->start());
    SeededProgram program(second, "second-folder.log");
    ASSERT_TRUE(program.app) << program.process->output();
    const AccessibleNode& app = program.app;
    ASSERT_TRUE(app.waitFor("Ajustes", "push button", kLateKeyringStepMs));
    EXPECT_TRUE(waitUntil([&] { return boundAll() == 3; }, kLateKeyringRegisterMs, 200))
        << "its lines' passwords, copied from the shared item" << frontDesk.rpc("ul.dump")
        << sales.rpc("ul.dump") << program.process->output();
    ASSERT_NO_FATAL_FAILURE(openLine(app, "Ventas · Registrada"));
    ASSERT_TRUE(pressNamed(app, "Borrar cuenta"));
    ASSERT_TRUE(pressNamed(app, "Sí, borrar"));
    ASSERT_TRUE(app.waitFor("Recepción · Registrada", "", kLateKeyringStepMs))
        << accessibleTree(app);
    EXPECT_FALSE(app.findFresh("Ventas · Registrada", ""));
    stopAndSeeEveryLineLeave(program);
    EXPECT_TRUE(sharedItem()) << "nothing removed from the shared item";
  }
  expectEveryLineRegistersAfterARestart(env, "program-again.log");
}

// An older install's shared item, and a new, empty data folder started
// first (an admin's trial, opening "Estado de la app"): it takes nothing
// and changes nothing; then the install starts and every line registers.
TEST_F(LateKeyringVault, ANewEmptyFolderStartedFirstTakesNothingFromAnOlderInstall) {
  seedOlderInstall(env);
  ASSERT_TRUE(keyring->start());
  const std::optional<std::string> before = sharedItem();
  ASSERT_TRUE(before);
  {
    StorageTestEnv trial;
    SeededProgram program(trial, "trial-folder.log");
    ASSERT_TRUE(program.app) << program.process->output();
    const AccessibleNode& app = program.app;
    ASSERT_TRUE(pressNamed(app, "Ajustes")) << accessibleTree(app);
    ASSERT_TRUE(pressNamed(app, "Estado de la app")) << accessibleTree(app);
    ASSERT_TRUE(app.waitFor("Todavía no hay ninguna cuenta.", "", kLateKeyringStepMs))
        << accessibleTree(app);
    EXPECT_TRUE(lateKeyringShows(app, "En el llavero del sistema"))
        << "the keyring answered it" << accessibleTree(app);
    program.process->stop(8000);
    EXPECT_FALSE(ownItem(trial)) << "nothing taken";
  }
  EXPECT_EQ(sharedItem(), before) << "the shared item is as it was";
  expectEveryLineRegistersAfterARestart(env, "install.log");
  EXPECT_TRUE(ownItem(env)) << "the install copied its lines' passwords";
  EXPECT_EQ(sharedItem(), before) << "and removed nothing from the shared item";
}

// A session bus without any keyring service, lines restored without their
// passwords: the line gets one with "Guardar sin cifrar", registers, and
// can be removed.
TEST_F(LateKeyringVault, WithoutAnyKeyringServiceALineIsSavedInTheFileRegistersAndIsRemoved) {
  keyring.reset();  // not installed on this desktop at all
  seedOlderInstall(env, /*withPasswords=*/false);
  SeededProgram program(env);
  ASSERT_TRUE(program.app) << program.process->output();
  const AccessibleNode& app = program.app;

  // Every screen says there is no keyring here and how to go on; none says
  // to wait for one. The board: each row and its switch.
  const tavrin::LineKeyringTexts noKeyring =
      tavrin::lineKeyringTexts(tavrin::LineKeyringWait::noKeyring);
  ASSERT_TRUE(pressNamed(app, "Líneas")) << accessibleTree(app);
  EXPECT_TRUE(waitUntil([&] { return lateKeyringCount(app, noKeyring.note) == 3; },
                        kLateKeyringStepMs, 200))
      << accessibleTree(app);
  EXPECT_EQ(lateKeyringCount(app, noKeyring.switchTooltip), 3) << accessibleTree(app);
  const auto toldToWait = [&] {
    return lateKeyringCount(app, "spera") + lateKeyringCount(app, "no responde");
  };
  EXPECT_EQ(toldToWait(), 0) << accessibleTree(app);
  EXPECT_EQ(lateKeyringCount(app, tavrin::kPasswordMissing), 0);
  // Ajustes.
  ASSERT_TRUE(pressNamed(app, "Ajustes")) << accessibleTree(app);
  EXPECT_TRUE(
      lateKeyringShows(app,
                       "Sí, pero no hay llavero del sistema en este escritorio: Recepción, "
                       "Soporte, Ventas no tienen dónde guardar su contraseña. Editá cada una y "
                       "elegí \"Guardar sin cifrar\", o apagá este interruptor para guardar las "
                       "contraseñas sin cifrar en un archivo."))
      << accessibleTree(app);
  EXPECT_EQ(toldToWait(), 0) << accessibleTree(app);
  // The export with passwords: refused, in the same words.
  ASSERT_TRUE(pressNamed(app, "Exportar configuración")) << accessibleTree(app);
  auto include = app.waitFor("Incluir las contraseñas SIP", "", kLateKeyringStepMs);
  ASSERT_TRUE(include) << accessibleTree(app);
  if (!include->checked()) {
    ASSERT_TRUE(include->activate());
  }
  ASSERT_TRUE(pressNamed(app, "Exportar")) << accessibleTree(app);
  EXPECT_TRUE(app.waitFor(
      tavrin::keyringRefusal(tavrin::VaultOperation::exportPasswords, tavrin::KeyringReach::absent),
      "", kLateKeyringStepMs))
      << accessibleTree(app);
  EXPECT_EQ(toldToWait(), 0) << accessibleTree(app);
  // Health.
  ASSERT_TRUE(pressNamed(app, "Estado de la app")) << accessibleTree(app);
  EXPECT_TRUE(waitUntil(
      [&] {
        return lateKeyringCount(app, "Ventas: no hay llavero del sistema en este escritorio") == 1;
      },
      kLateKeyringStepMs, 200))
      << accessibleTree(app);
  EXPECT_EQ(lateKeyringCount(app, "Quedó una copia"), 0) << "there never was a keyring";
  EXPECT_EQ(toldToWait(), 0) << accessibleTree(app);
  ASSERT_TRUE(pressNamed(app, "Volver (Alt+←)")) << accessibleTree(app);

  // A removal refused for lack of a keyring says it was a removal.
  ASSERT_NO_FATAL_FAILURE(openLine(app, "Soporte · Sin registrar"));
  ASSERT_TRUE(pressNamed(app, "Borrar cuenta"));
  ASSERT_TRUE(pressNamed(app, "Sí, borrar"));
  EXPECT_TRUE(app.waitFor(
      tavrin::keyringRefusal(tavrin::VaultOperation::removal, tavrin::KeyringReach::absent), "",
      kLateKeyringStepMs))
      << "the removal's own text" << accessibleTree(app);
  EXPECT_EQ(lateKeyringCount(app, "no se guardó la cuenta"), 0) << accessibleTree(app);
  ASSERT_TRUE(pressNamed(app, "Volver (Alt+←)")) << accessibleTree(app);

  ASSERT_NO_FATAL_FAILURE(
      saveSalesUntilTheFileIsOffered(app, "Ventas · Sin registrar", tavrin::KeyringReach::absent,
                                     "told there is no keyring, not to wait for one"));
  ASSERT_NO_FATAL_FAILURE(takeTheFileForSales(app, program));
  EXPECT_TRUE(std::filesystem::exists(env.dataDir / "passwords.json"));

  ASSERT_NO_FATAL_FAILURE(openLine(app, "Ventas · Registrada"));
  ASSERT_TRUE(pressNamed(app, "Borrar cuenta"));
  ASSERT_TRUE(pressNamed(app, "Sí, borrar"));
  ASSERT_TRUE(app.waitFor("Recepción · Sin registrar", "", kLateKeyringStepMs))
      << accessibleTree(app);
  EXPECT_FALSE(app.findFresh("Ventas · Registrada", ""));
  EXPECT_TRUE(waitUntil([&] { return engine_test::bindingsOf(sales, "acc-ventas") == 0; },
                        kLateKeyringRegisterMs, 200))
      << "un-registered" << sales.rpc("ul.dump");
  program.process->stop(8000);
  std::ifstream file(env.dataDir / "passwords.json");
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text.find(kSalesPassword), std::string::npos) << "its password went with it";
}

// A keyring killed while the program runs is told as one that does not
// answer; started again, it is used again: the next save lands in it, with
// no restart of the program.
TEST_F(LateKeyringVault, AKeyringKilledAndStartedAgainIsUsedAgainWithoutARestart) {
  seedOlderInstall(env);
  ASSERT_TRUE(keyring->start());
  SeededProgram program(env);
  ASSERT_TRUE(program.app) << program.process->output();
  const AccessibleNode& app = program.app;
  ASSERT_TRUE(waitUntil([&] { return boundAll() == 3; }, kLateKeyringRegisterMs, 200))
      << frontDesk.rpc("ul.dump") << sales.rpc("ul.dump") << program.process->output();
  ASSERT_TRUE(ownItem(env));

  keyring->stop();
  ASSERT_NO_FATAL_FAILURE(
      saveSalesUntilTheFileIsOffered(app, "Ventas · Registrada", tavrin::KeyringReach::silent,
                                     "told as not answering, not as refusing the password"));
  ASSERT_NO_FATAL_FAILURE(declineTheFile(app));

  ASSERT_TRUE(keyring->start());
  // Its item taken away, so that only a save that reaches it brings it back.
  ASSERT_TRUE(keyring->clear(lateKeyringFolderItem(env)));
  ASSERT_FALSE(ownItem(env));
  ASSERT_TRUE(pressNamed(app, "Guardar y registrar"));
  ASSERT_TRUE(app.waitFor("Registrada: Ventas", "", kLateKeyringStepMs)) << accessibleTree(app);
  const std::optional<std::string> own = ownItem(env);
  ASSERT_TRUE(own) << "the save landed in the restarted keyring";
  for (const auto& id : kLateKeyringLines) EXPECT_NE(own->find(id), std::string::npos) << id;
  EXPECT_FALSE(std::filesystem::exists(env.dataDir / "passwords.json"));
  stopAndSeeEveryLineLeave(program);
}

}  // namespace

// --- a keyring that comes after the program, on a bus that starts nothing ---

// A stand-in that owns the secret service's name on the bus and never
// answers a call made to it: a keyring that hangs.
class HangingSecretService {
 public:
  explicit HangingSecretService(const std::string& bus) {
    connection_ = g_dbus_connection_new_for_address_sync(
        bus.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    if (!connection_) return;
    // Every call to it is taken and left unanswered (GDBus would otherwise
    // answer "unknown method" for it).
    g_dbus_connection_add_filter(
        connection_,
        [](GDBusConnection*, GDBusMessage* message, gboolean incoming, gpointer) -> GDBusMessage* {
          if (incoming &&
              g_dbus_message_get_message_type(message) == G_DBUS_MESSAGE_TYPE_METHOD_CALL) {
            g_object_unref(message);
            return nullptr;
          }
          return message;
        },
        nullptr, nullptr);
    GVariant* reply = g_dbus_connection_call_sync(
        connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "RequestName", g_variant_new("(su)", "org.freedesktop.secrets", 4u /* do not queue */),
        G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
    guint32 answer = 0;
    if (reply) {
      g_variant_get(reply, "(u)", &answer);
      g_variant_unref(reply);
    }
    owns_ = answer == 1;  // primary owner
  }
  ~HangingSecretService() {
    if (!connection_) return;
    g_dbus_connection_close_sync(connection_, nullptr, nullptr);
    g_object_unref(connection_);
  }
  HangingSecretService(const HangingSecretService&) = delete;
  HangingSecretService& operator=(const HangingSecretService&) = delete;
  bool owns() const { return owns_; }

 private:
  GDBusConnection* connection_ = nullptr;
  bool owns_ = false;
};

class LateKeyringOnAQuietBus : public LateKeyringVault {
 protected:
  void SetUp() override {
    LateKeyringVault::SetUp();
    if (IsSkipped()) return;
    // Not installed: the bus starts no keyring when one is asked for; only
    // the test starts it.
    keyring =
        std::make_unique<testing_support::LateKeyring>(AccessibilitySession::shared().busAddress());
  }

  // What a run with the keyring up leaves: each line's password in this
  // folder's own keyring item, and the folder's record of the lines it
  // keeps there. Then the keyring stops, as at the end of a session.
  void seedPasswordsKeptInTheKeyring() {
    seedOlderInstall(env, /*withPasswords=*/false);
    // The record goes where the program keeps its settings (its configured
    // database), as the program itself writes it.
    env.startFramework();
    VelkiraStorage::resetForTesting();
    awaitTask(tavrin::writeKeyringKeptLines(
        std::set<std::string>(kLateKeyringLines.begin(), kLateKeyringLines.end())));
    StorageTestEnv::settle();
    ASSERT_TRUE(keyring->start());
    ASSERT_TRUE(keyring->store("Tavrin Diduzav: sip_passwords", lateKeyringFolderItem(env),
                               lateKeyringPasswordsJson()));
    ASSERT_TRUE(keyring->store("Tavrin Diduzav: sip_passwords_shared_taken",
                               lateKeyringFolderItem(env, "sip_passwords_shared_taken"), "1"));
    keyring->stop();
  }

  // Nothing says this desktop has no keyring.
  int toldNoKeyring(const AccessibleNode& app) {
    return lateKeyringCount(app, "No hay llavero del sistema") +
           lateKeyringCount(app, "no hay llavero del sistema");
  }
};

// The passwords in the keyring, which starts 8 s after the program: the
// rows and Ajustes say the lines wait for it; once it starts, every line
// registers by itself.
TEST_F(LateKeyringOnAQuietBus, TheLinesWaitForAKeyringStartedLaterAndRegisterWhenItComes) {
  seedPasswordsKeptInTheKeyring();
  const auto started = std::chrono::steady_clock::now();
  SeededProgram program(env);
  ASSERT_TRUE(program.app) << program.process->output();
  const AccessibleNode& app = program.app;
  const tavrin::LineKeyringTexts waits =
      tavrin::lineKeyringTexts(tavrin::LineKeyringWait::keyringStopped);
  ASSERT_TRUE(pressNamed(app, "Líneas")) << accessibleTree(app);
  EXPECT_TRUE(
      waitUntil([&] { return lateKeyringCount(app, waits.note) == 3; }, kLateKeyringStepMs, 200))
      << accessibleTree(app);
  EXPECT_EQ(lateKeyringCount(app, waits.switchTooltip), 3) << accessibleTree(app);
  EXPECT_EQ(toldNoKeyring(app), 0) << accessibleTree(app);
  ASSERT_TRUE(pressNamed(app, "Ajustes")) << accessibleTree(app);
  EXPECT_TRUE(
      lateKeyringShows(app,
                       "Sí, pero el llavero del sistema no está en marcha todavía: 3 líneas "
                       "esperan para registrarse (Recepción, Soporte, Ventas). Se registran "
                       "solas cuando arranque, sin volver a cargar las contraseñas; o editá "
                       "cada una y elegí \"Guardar sin cifrar\"."))
      << accessibleTree(app);
  EXPECT_EQ(toldNoKeyring(app), 0) << accessibleTree(app);
  EXPECT_EQ(boundAll(), 0);

  std::this_thread::sleep_until(started + std::chrono::seconds(8));
  ASSERT_TRUE(keyring->start());
  EXPECT_TRUE(waitUntil([&] { return boundAll() == 3; }, kLateKeyringStepMs, 200))
      << "every line registers by itself once the keyring starts" << frontDesk.rpc("ul.dump")
      << sales.rpc("ul.dump") << program.process->output();
  EXPECT_TRUE(lateKeyringShows(
      app, "Sí: cifradas en el llavero (Llavero de macOS, gnome-keyring, Windows)"))
      << accessibleTree(app);
  stopAndSeeEveryLineLeave(program);
}

// The same start, and "Guardar sin cifrar" on one line first: the others
// keep waiting for the keyring, say so, and register by themselves when it
// starts, their passwords coming into the file.
TEST_F(LateKeyringOnAQuietBus, AfterTheFileIsChosenOnOneLineTheOthersStillWaitAndRegister) {
  seedPasswordsKeptInTheKeyring();
  SeededProgram program(env);
  ASSERT_TRUE(program.app) << program.process->output();
  const AccessibleNode& app = program.app;
  ASSERT_NO_FATAL_FAILURE(
      saveSalesUntilTheFileIsOffered(app, "Ventas · Sin registrar", tavrin::KeyringReach::stopped,
                                     "the offer says the keyring is not running"));
  ASSERT_NO_FATAL_FAILURE(takeTheFileForSales(app, program));

  ASSERT_NO_FATAL_FAILURE(backUntil(app, "Líneas", "push button"));
  ASSERT_TRUE(pressNamed(app, "Líneas")) << accessibleTree(app);
  const tavrin::LineKeyringTexts inCopy =
      tavrin::lineKeyringTexts(tavrin::LineKeyringWait::copyStopped);
  EXPECT_TRUE(
      waitUntil([&] { return lateKeyringCount(app, inCopy.note) == 2; }, kLateKeyringStepMs, 200))
      << accessibleTree(app);
  EXPECT_EQ(lateKeyringCount(app, inCopy.switchTooltip), 2) << accessibleTree(app);
  EXPECT_EQ(lateKeyringCount(app, tavrin::kPasswordMissing), 0) << accessibleTree(app);
  EXPECT_EQ(toldNoKeyring(app), 0) << accessibleTree(app);

  ASSERT_TRUE(keyring->start());
  EXPECT_TRUE(waitUntil([&] { return boundAll() == 3; }, kLateKeyringStepMs, 200))
      << "the waiting lines register by themselves once the keyring starts"
      << frontDesk.rpc("ul.dump") << sales.rpc("ul.dump") << program.process->output();
  EXPECT_TRUE(
      waitUntil([&] { return lateKeyringCount(app, inCopy.note) == 0; }, kLateKeyringStepMs, 200))
      << accessibleTree(app);
  stopAndSeeEveryLineLeave(program);
  EXPECT_FALSE(ownItem(env)) << "the copy came into the file and left the keyring";
}

// A keyring on the bus that never answers: "Estado de la app" gives its
// verdict in a few seconds, and tells the keyring as one that does not answer.
TEST_F(LateKeyringOnAQuietBus, HealthGivesItsVerdictWhileTheKeyringHangs) {
  seedPasswordsKeptInTheKeyring();
  HangingSecretService hanging(AccessibilitySession::shared().busAddress());
  ASSERT_TRUE(hanging.owns());
  SeededProgram program(env);
  ASSERT_TRUE(program.app) << program.process->output();
  const AccessibleNode& app = program.app;
  ASSERT_TRUE(pressNamed(app, "Ajustes")) << accessibleTree(app);
  ASSERT_TRUE(pressNamed(app, "Estado de la app")) << accessibleTree(app);
  const auto opened = std::chrono::steady_clock::now();
  // The checks' cards replace "Revisando..." once there is a verdict.
  EXPECT_TRUE(waitUntil(
      [&] {
        return app
            .find(
                "El llavero del sistema no responde: las contraseñas guardadas ahí no se "
                "pueden leer y sus líneas no se registran.",
                "", false)
            .has_value();
      },
      8000, 200))
      << "a verdict, not \"Revisando...\"" << accessibleTree(app);
  EXPECT_LT(std::chrono::steady_clock::now() - opened, std::chrono::seconds(8));
  EXPECT_EQ(lateKeyringCount(app, "Revisando"), 0) << accessibleTree(app);
  program.process->stop(8000);
}
