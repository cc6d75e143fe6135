// The frame in a real process, driven through the accessibility tree as an
// operator with assistive technology would: its controls are found by the
// names they announce and worked through their actions.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "tests/support/e2e/accessibility_session.h"
#include "tests/support/test_paths.h"
#include "tests/support/peer_process.h"

namespace {

using namespace testing_support;

const std::string kPeer = testing_support::binaryDir() + "/bin/tavrin_frame_peer";

// Every push and toggle button of the tree, shown or not.
void buttons(const AccessibleNode& node, std::vector<AccessibleNode>& out) {
  for (const AccessibleNode& child : node.children()) {
    std::string role = child.roleName();
    if (role == "push button" || role == "toggle button") out.push_back(child);
    buttons(child, out);
  }
}

class FrameAccessibilityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (run under xvfb-run)";
  }
};

TEST_F(FrameAccessibilityTest, TheDrawerIsHiddenShownAndUsedThroughItsAnnouncedControls) {
  AccessibilitySession& a11y = AccessibilitySession::shared();
  TempDir dir;
  PeerProcess peer({kPeer, "1920", "1080"}, dir.path(), "frame_peer.log", a11y.environment());
  AccessibleNode app = a11y.waitForApplication(peer.pid());
  ASSERT_TRUE(app) << peer.output();

  // Docked and open at 1920 x 1080: the sections are on screen.
  auto lines = app.waitFor("Líneas", "toggle button");
  ASSERT_TRUE(lines) << peer.output();
  auto dialer = app.find("Teclado", "toggle button");
  ASSERT_TRUE(dialer);
  EXPECT_TRUE(dialer->checked());

  auto close = app.waitFor("Cerrar navegación", "push button");
  ASSERT_TRUE(close);
  ASSERT_TRUE(close->activate());
  auto open = app.waitFor("Abrir navegación", "push button");
  ASSERT_TRUE(open);
  EXPECT_TRUE(waitUntil([&] { return !app.findFresh("Líneas", "toggle button"); }, 5000, 50));

  ASSERT_TRUE(open->activate());
  auto agenda = app.waitFor("Agenda", "toggle button");
  ASSERT_TRUE(agenda);
  ASSERT_TRUE(agenda->activate());
  EXPECT_TRUE(waitUntil([&] { return agenda->checked(); }, 5000, 50));
  EXPECT_TRUE(waitUntil(
      [&] {
        auto d = app.findFresh("Teclado", "toggle button");
        return d && !d->checked();
      },
      5000, 50));

  // Every button announces a name.
  std::vector<AccessibleNode> all;
  buttons(app, all);
  EXPECT_GT(all.size(), 8u);
  for (const AccessibleNode& b : all) EXPECT_FALSE(b.name().empty()) << b.roleName();

  peer.stop();
}

}  // namespace
