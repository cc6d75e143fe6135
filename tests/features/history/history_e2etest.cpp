// The history of the real program: a line stored by an earlier run registers
// at a local kamailio; a sipp caller reaches it through kamailio, lets it ring
// and gives up. Nobody answered, so the window's history badge counts one
// unseen call and the calls section lists it as missed, highlighted with its
// "Marcar como leída"; marking it read takes the badge away. Everything is
// read and worked through the accessibility tree.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "tests/support/e2e/accessibility_session.h"
#include "tests/support/e2e/seeded_program.h"
#include "tests/support/peer_process.h"
#include "tests/support/stored_lines.h"
#include "tests/velkira/storage/storage_test_env.h"

namespace {

using namespace testing_support;

// The first node under node whose name starts with prefix.
std::optional<AccessibleNode> startingWith(const AccessibleNode& node, const std::string& prefix) {
  if (node.name().rfind(prefix, 0) == 0) return node;
  for (const AccessibleNode& child : node.children()) {
    if (auto found = startingWith(child, prefix)) return found;
  }
  return std::nullopt;
}

TEST(HistoryEndToEnd, ACallNobodyAnsweredShowsAsMissedWithTheUnseenBadge) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
  // The accessibility bus first, under the test process's own HOME, before
  // the temporary home below takes HOME over.
  AccessibilitySession::shared();
  Kamailio kamailio("secreto");
  ASSERT_TRUE(kamailio.waitReady()) << kamailio.process().output();
  StorageTestEnv env;
  storeLines(env, kamailio, {"ana"});
  SeededProgram program(env);
  ASSERT_TRUE(program.app) << program.process->output();
  AccessibleNode& app = program.app;
  ASSERT_TRUE(waitUntil([&] { return boundLines(kamailio, {"ana"}) == 1; }, 30000, 200))
      << kamailio.rpc("ul.dump") << program.process->output();
  ASSERT_TRUE(app.waitFor("Historial de llamadas", "", 10000)) << accessibleTree(app);

  // Rings for a second and a half, then cancels.
  const std::string kamailioAddress = "127.0.0.1:" + std::to_string(kamailio.port());
  Sipp caller({.scenario = "uac_call_cancels.xml",
               .remote = kamailioAddress,
               .keys = {{"ruri", "sip:ana@" + kamailioAddress},
                        {"to_uri", "sip:ana@127.0.0.1"},
                        {"caller", "llamante"}},
               .extra = {"-trace_msg", "-m", "1", "-d", "1500"}});
  EXPECT_EQ(caller.process().waitExit(20000), 0) << caller.process().output();

  ASSERT_TRUE(app.waitFor("Historial de llamadas: 1 sin ver", "", 10000)) << accessibleTree(app);
  auto section = app.find("Llamadas", "push button");
  ASSERT_TRUE(section) << accessibleTree(app);
  ASSERT_TRUE(section->activate());
  ASSERT_TRUE(waitUntil([&] { return startingWith(app, "llamante").has_value(); }, 10000, 100))
      << "the caller's row\n"
      << accessibleTree(app);
  auto details = app.waitFor("Mostrar detalles", "push button", 5000);
  ASSERT_TRUE(details) << accessibleTree(app);
  ASSERT_TRUE(details->activate());
  ASSERT_TRUE(waitUntil(
      [&] {
        auto line = startingWith(app, "Perdida · ");
        return line && line->showing();
      },
      5000, 100))
      << accessibleTree(app);
  EXPECT_FALSE(startingWith(app, "Atendida (")) << "nobody answered";

  auto markRead = app.waitFor("Marcar como leída", "push button", 5000);
  ASSERT_TRUE(markRead) << "an unseen call offers its read mark\n" << accessibleTree(app);
  ASSERT_TRUE(markRead->activate());
  EXPECT_TRUE(waitUntil(
      [&] {
        auto badge = app.findFresh("Historial de llamadas");
        return badge && !app.findFresh("Historial de llamadas: 1 sin ver");
      },
      5000, 100))
      << accessibleTree(app);

  EXPECT_TRUE(program.process->running()) << program.process->output();
  program.process->stop(6000);
}

}  // namespace
