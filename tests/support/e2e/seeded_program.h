#pragma once
// The real program on a data directory that an earlier run left with a
// central at a local kamailio and lines on it, started on the accessibility
// bus so a test can work its window as an operator would:
//
//   AccessibilitySession::shared();           // first, under the test's own HOME
//   Kamailio kamailio("secreto");
//   StorageTestEnv env;                       // the program's HOME and XDG dirs
//   storeLines(env, kamailio, {"ana", "beto"});
//   SeededProgram program(env);
//   ASSERT_TRUE(program.app) << program.process->output();
//   auto answer = program.app.waitFor("Atender", "push button");
#include <atspi/atspi.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/e2e/accessibility_session.h"
#include "tests/support/peer_process.h"
#include "tests/support/stored_lines.h"
#include "tests/support/test_paths.h"
#include "tests/velkira/storage/storage_test_env.h"

namespace testing_support {

// Every node under node as "role: name" lines, for a failure's message.
// (Of a long list's cells, the first few: a directory has tens of thousands.)
inline std::string accessibleTree(const AccessibleNode& node, int depth = 0) {
  std::string out = std::string(depth * 2, ' ') + node.roleName() + ": " + node.name() + "\n";
  constexpr int kCellsShown = 60;
  AtspiTable* table = atspi_accessible_get_table_iface(node.get());
  if (table) g_object_unref(table);
  const int n = node ? atspi_accessible_get_child_count(node.get(), nullptr) : 0;
  for (int i = 0; i < n; ++i) {
    if (table && i == kCellsShown) {
      out += std::string((depth + 1) * 2, ' ') + "... " + std::to_string(n - i) + " more\n";
      break;
    }
    if (AtspiAccessible* child = atspi_accessible_get_child_at_index(node.get(), i, nullptr)) {
      out += accessibleTree(AccessibleNode(child), depth + 1);
    }
  }
  return out;
}

// The bundle's program on env's home (the test process's HOME and XDG
// directories, which StorageTestEnv set), joined to the accessibility bus.
struct SeededProgram {
  explicit SeededProgram(const StorageTestEnv& env, const std::string& logName = "program.log") {
    AccessibilitySession& a11y = AccessibilitySession::shared();
    process = std::make_unique<PeerProcess>(
        std::vector<std::string>{testing_support::bundleDir() + "/tavrin_connect"},
        env.home.root().string(), logName, a11y.environment());
    app = a11y.waitForApplication(process->pid());
  }
  std::unique_ptr<PeerProcess> process;
  AccessibleNode app;  // empty when the program never joined the bus
};

}  // namespace testing_support
