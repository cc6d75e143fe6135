// From an empty program to registered lines through the window only, as an
// operator with assistive technology would: a central at a local kamailio is
// created from the line form, two lines with passwords on it register, and
// after a restart both register again with nobody touching anything.
//
// The test's session bus has no keyring service (its configuration names no
// service directory, so none can be started): the program must then offer to
// keep the passwords in the owner-only file, and the operator accepts.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atspi/atspi.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/e2e/accessibility_session.h"
#include "tests/support/e2e/seeded_program.h"
#include "tests/support/peer_process.h"
#include "tests/support/run_loop.h"
#include "tests/support/ui/ui_env.h"
#include "tests/support/ui/ui_render.h"
#include "tests/support/ui/x11_windows.h"
#include "tests/tavrin_linphone/kamailio_bindings.h"
#include "tests/velkira/storage/storage_test_env.h"

namespace {

using namespace testing_support;

constexpr int kStepMs = 10000;
constexpr int kRegisterMs = 30000;

// The ids of the lines the program stored, in the order they were created.
std::vector<std::string> storedLineIds(const StorageTestEnv& env) {
  std::vector<std::string> ids;
  for (const auto& row : StorageTestEnv::query(env.db("tavrin_settings.db"),
                                               "SELECT id FROM sip_accounts ORDER BY rowid")) {
    ids.push_back(row.at(0));
  }
  return ids;
}

int bound(Kamailio& kamailio, const std::vector<std::string>& ids) {
  int n = 0;
  for (const auto& id : ids) n += engine_test::bindingsOf(kamailio, id);
  return n;
}

class AccountsFromEmpty : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (run under xvfb-run)";
    // The accessibility bus first; this process only photographs the window
    // and stays off that bus.
    AccessibilitySession::shared();
    setenv("NO_AT_BRIDGE", "1", 1);
    ASSERT_TRUE(ensureUi());
    ASSERT_TRUE(kamailio.waitReady());
  }
  Kamailio kamailio{"secreto"};
  StorageTestEnv env;
};

TEST_F(AccountsFromEmpty, ACentralAndTwoLinesMadeInTheWindowRegisterAndRegisterAgainAfterARestart) {
  {
    SeededProgram program(env);
    ASSERT_TRUE(program.app) << program.process->output();
    const AccessibleNode& app = program.app;

    ASSERT_TRUE(pressNamed(app, "Ajustes")) << accessibleTree(app);
    ASSERT_TRUE(pressNamed(app, "Cuentas SIP")) << accessibleTree(app);
    ASSERT_TRUE(app.waitFor("Todavía no hay cuentas. Agregá una para registrarte en una central.",
                            "label", kStepMs))
        << accessibleTree(app);

    // The first line, with its central made from the line's form.
    ASSERT_TRUE(pressNamed(app, "Agregar cuenta"));
    ASSERT_TRUE(app.waitFor("Todavía no hay centrales: creá una con +", "label", kStepMs));
    ASSERT_TRUE(pressNamed(app, "Nueva central"));
    ASSERT_TRUE(setTextNamed(app, "Nombre (opcional)", "Central de prueba")) << accessibleTree(app);
    ASSERT_TRUE(setTextNamed(app, "Host o IP", "127.0.0.1"));
    ASSERT_TRUE(setTextNamed(app, "Puerto", std::to_string(kamailio.port())));
    ASSERT_TRUE(pressNamed(app, "Guardar"));
    const std::string address = "127.0.0.1:" + std::to_string(kamailio.port()) + " · UDP";
    ASSERT_TRUE(app.waitFor(address, "label", kStepMs)) << "the new central is the line's\n"
                                                        << accessibleTree(app);
    ASSERT_TRUE(setTextNamed(app, "Interno", "201"));
    ASSERT_TRUE(setTextNamed(app, "Contraseña SIP", "secreto", "password text"));
    ASSERT_TRUE(pressNamed(app, "Guardar y registrar")) << accessibleTree(app);

    // Without a keyring service the password cannot go there: the program
    // offers the owner-only file instead, and the operator accepts.
    ASSERT_TRUE(waitUntil(
        [&] {
          return app.findFresh("Guardar sin cifrar", "push button") ||
                 app.findFresh("Agregar cuenta", "push button");
        },
        kStepMs, 100))
        << program.process->output() << accessibleTree(app);
    const bool offered = app.findFresh("Guardar sin cifrar", "push button").has_value();
    EXPECT_TRUE(offered) << "no keyring service on this bus: the plain file is offered";
    if (offered) {
      EXPECT_TRUE(app.findFresh(
          "Las contraseñas SIP se guardan SIN CIFRAR en un archivo de esta computadora: cualquiera "
          "con acceso a tu usuario puede leerlas.",
          "label"));
      ASSERT_TRUE(pressNamed(app, "Guardar sin cifrar"));
    }
    ASSERT_TRUE(app.waitFor("Agregar cuenta", "push button", kStepMs))
        << program.process->output() << accessibleTree(app);

    // The second line: the only central is already chosen.
    ASSERT_TRUE(pressNamed(app, "Agregar cuenta"));
    ASSERT_TRUE(app.waitFor(address, "label", kStepMs)) << accessibleTree(app);
    ASSERT_TRUE(setTextNamed(app, "Interno", "202"));
    ASSERT_TRUE(setTextNamed(app, "Contraseña SIP", "secreto", "password text"));
    ASSERT_TRUE(pressNamed(app, "Guardar y registrar"));
    ASSERT_TRUE(app.waitFor("Agregar cuenta", "push button", kStepMs))
        << program.process->output() << accessibleTree(app);

    const std::vector<std::string> ids = storedLineIds(env);
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_TRUE(waitUntil([&] { return bound(kamailio, ids) == 2; }, kRegisterMs, 200))
        << kamailio.rpc("ul.dump") << program.process->output();
    EXPECT_TRUE(app.waitFor("201@127.0.0.1 · Registrada", "", kStepMs)) << accessibleTree(app);
    EXPECT_TRUE(app.waitFor("202@127.0.0.1 · Registrada", "", kStepMs)) << accessibleTree(app);
    // The list as the program draws it, with its own theme.
    EXPECT_TRUE(screenshotWindowOf(program.process->pid(), artifactPath("accounts_e2e.png")));

    const auto passwords = env.dataDir / "passwords.json";
    if (offered) {
      struct stat st {};
      ASSERT_EQ(::stat(passwords.c_str(), &st), 0) << "the passwords are in the file";
      EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
    program.process->stop(8000);
    EXPECT_TRUE(waitUntil([&] { return bound(kamailio, ids) == 0; }, kStepMs, 200))
        << "the program unregisters as it ends\n"
        << kamailio.rpc("ul.dump");
  }

  // Started again, both lines register with nobody touching anything.
  SeededProgram again(env, "program-again.log");
  ASSERT_TRUE(again.app) << again.process->output();
  const std::vector<std::string> ids = storedLineIds(env);
  EXPECT_TRUE(waitUntil([&] { return bound(kamailio, ids) == 2; }, kRegisterMs, 200))
      << kamailio.rpc("ul.dump") << again.process->output();
  EXPECT_FALSE(again.app.findFresh("Guardar sin cifrar", "push button"))
      << "nothing is asked at start";
  again.process->stop(8000);
}

}  // namespace
