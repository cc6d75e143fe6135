// The lines screen of the real program, worked as an operator with assistive
// technology would: three lines stored at a local kamailio show registered in
// the "Líneas" section, and one taken from its row's menu into the selection
// and unregistered leaves kamailio without its binding, the others bound.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/e2e/accessibility_session.h"
#include "tests/support/e2e/seeded_program.h"
#include "tests/support/peer_process.h"
#include "tests/support/run_loop.h"
#include "tests/support/stored_lines.h"
#include "tests/tavrin_linphone/kamailio_bindings.h"
#include "tests/velkira/storage/storage_test_env.h"

namespace {

using namespace testing_support;

// How many showing nodes under node carry this name.
int countShowing(const AccessibleNode& node, const std::string& name) {
  int n = 0;
  for (const AccessibleNode& child : node.children()) {
    if (!child.showing()) continue;
    if (child.name() == name) ++n;
    n += countShowing(child, name);
  }
  return n;
}

int countFresh(const AccessibleNode& app, const std::string& name) {
  atspi_accessible_clear_cache(app.get());
  return countShowing(app, name);
}

TEST(LinesScreenOnTheProgram, StoredLinesShowRegisteredAndOneUnregistersFromItsMenu) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
  // The accessibility bus first, under the test process's own HOME, before
  // the temporary home below takes HOME over.
  AccessibilitySession::shared();
  Kamailio kamailio("secreto");
  ASSERT_TRUE(kamailio.waitReady());
  StorageTestEnv env;
  const std::vector<std::string> users{"ana", "beto", "carla"};
  storeLines(env, kamailio, users);
  SeededProgram program(env);
  ASSERT_TRUE(program.app) << program.process->output();
  const AccessibleNode& app = program.app;

  auto section = app.waitFor("Líneas", "push button", 15000);
  ASSERT_TRUE(section) << program.process->output() << accessibleTree(app);
  ASSERT_TRUE(section->activate());
  const bool allRegistered =
      waitUntil([&] { return countFresh(app, "Registrada") == 3; }, 30000, 250);
  ASSERT_TRUE(allRegistered) << accessibleTree(app) << kamailio.rpc("ul.dump");
  EXPECT_EQ(boundLines(kamailio, users), 3);

  // Beto's row: "Más acciones", then "Seleccionar" in it; the selection bar's
  // "Desregistrar".
  auto row = app.findFresh("beto@127.0.0.1");
  ASSERT_TRUE(row) << accessibleTree(app);
  auto more = row->find("Más acciones");
  ASSERT_TRUE(more) << accessibleTree(*row);
  ASSERT_TRUE(more->activate());
  std::optional<AccessibleNode> select;
  waitUntil(
      [&] {
        atspi_accessible_clear_cache(row->get());
        return (select = row->find("Seleccionar", "", false)).has_value();
      },
      5000, 100);
  ASSERT_TRUE(select) << accessibleTree(*row);
  ASSERT_TRUE(select->activate());
  auto unregister = app.waitFor("Desregistrar", "push button");
  ASSERT_TRUE(unregister) << accessibleTree(app);
  EXPECT_TRUE(app.findFresh("1 seleccionadas", "label"));
  ASSERT_TRUE(unregister->activate());

  // Kamailio took the un-REGISTER: beto's binding is gone, the others stay.
  const bool unbound =
      waitUntil([&] { return engine_test::bindingsOf(kamailio, "acc-beto") == 0; }, 15000, 200);
  EXPECT_TRUE(unbound) << kamailio.rpc("ul.dump");
  EXPECT_EQ(engine_test::bindingsOf(kamailio, "acc-ana"), 1);
  EXPECT_EQ(engine_test::bindingsOf(kamailio, "acc-carla"), 1);
  EXPECT_TRUE(app.waitFor("Desregistradas: 1", "", 5000)) << accessibleTree(app);
  EXPECT_TRUE(waitUntil([&] { return countFresh(app, "Sin registrar") == 1; }, 5000, 200))
      << accessibleTree(app);
  EXPECT_EQ(countFresh(app, "Registrada"), 2);

  EXPECT_TRUE(program.process->running()) << program.process->output();
  program.process->stop(6000);
}

}  // namespace
