// The dialer's chips and the in-call keypad from a real keyboard: the
// program on a desktop of its own under a window manager, keys made by the X
// server (XTEST), results read on the wire.
//
// - With two lines, Shift+Tab from the dialer's number goes to the line chip
//   ("Llamar con …") and Enter opens the line picker, as Space does.
// - In a call, "Teclado" opens the keypad with its first key focused; Tab
//   walks the keys on to "Códigos en llamada"; the "5" reached by Tab sends
//   its tone with Space and Enter, and a digit typed there goes out too: the
//   caller's socket receives the RFC 2833 events 5, 5 and 7.
// - "Nueva cuenta" from the lines board, walked by Tab: the Central
//   drop-down comes before its "Nueva central" and "Editar central".
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <optional>
#include <string>
#include <vector>

#include "tests/features/shell/program_at_the_desk.h"
#include "tests/support/e2e/seeded_program.h"
#include "tests/support/e2e/x_input.h"
#include "tests/support/peer_process.h"
#include "tests/support/stored_lines.h"
#include "tests/tavrin_linphone/calls/call_fixture.h"
#include "tests/tavrin_linphone/media/shared_pulse.h"

namespace {

using namespace testing_support;
using call_test::RtpSink;
using call_test::sippPeer;
using call_test::sippReport;

// The first node (depth first) whose name begins with prefix.
std::optional<AccessibleNode> nodeNamedFrom(const AccessibleNode& root, const std::string& prefix,
                                            const std::string& role, int depth = 0) {
  if (depth > 40) return std::nullopt;
  for (const AccessibleNode& child : root.children()) {
    if (child.name().rfind(prefix, 0) == 0 && child.roleName() == role) return child;
    if (auto found = nodeNamedFrom(child, prefix, role, depth + 1)) return found;
  }
  return std::nullopt;
}

struct DeskFocusKeys : ProgramAtTheDesk {
  void start(const std::vector<std::string>& lines) {
    startWith(lines);
    if (HasFatalFailure() || IsSkipped()) return;
    // The splash has handed over once the dialer's field holds the focus.
    ASSERT_TRUE(waitUntil([&] { return holdsFocus("Número", "text"); }, 10000))
        << accessibleTree(program->app);
  }

  // inKeypad: looked for in the call card's keypad (the dialer has keys of
  // the same names).
  bool holdsFocus(const std::string& name, const std::string& role, bool inKeypad = false) {
    std::optional<AccessibleNode> node;
    if (inKeypad) {
      if (auto pad = program->app.findFresh("DTMF", "panel")) node = pad->findFresh(name, role);
    } else {
      node = program->app.findFresh(name, role);
    }
    return node && node->focused();
  }
  // key (Tab, shift+Tab), one press at a time, until the named control
  // holds the focus.
  ::testing::AssertionResult keyOnTo(const std::string& key, const std::string& name,
                                     const std::string& role, int presses = 25,
                                     bool inKeypad = false) {
    for (int i = 0; i < presses; ++i) {
      input->press(key);
      if (waitUntil([&] { return holdsFocus(name, role, inKeypad); }, 400, 40)) {
        return ::testing::AssertionSuccess();
      }
    }
    return ::testing::AssertionFailure() << key << " never reached " << name << "\n"
                                         << accessibleTree(program->app);
  }

};

TEST_F(DeskFocusKeys, EnterOnTheLineChipOpensThePicker) {
  start({"ana", "beto"});
  if (HasFatalFailure() || IsSkipped()) return;
  // Two registered lines: the chip picks.
  std::optional<AccessibleNode> chip;
  ASSERT_TRUE(waitUntil(
      [&] {
        chip = nodeNamedFrom(program->app, "Llamar con ", "push button");
        return chip.has_value();
      },
      10000))
      << accessibleTree(program->app);
  const std::string chipName = chip->name();
  ASSERT_TRUE(keyOnTo("shift+Tab", chipName, "push button"));
  input->press("Return");
  EXPECT_TRUE(program->app.waitFor("Buscar línea", "text", 5000))
      << "Enter opened the picker\n"
      << accessibleTree(program->app);
  input->press("Escape");
  ASSERT_TRUE(waitUntil([&] { return !program->app.findFresh("Buscar línea", "text"); }, 5000))
      << accessibleTree(program->app);
  // Space, as before.
  ASSERT_TRUE(waitUntil([&] { return holdsFocus(chipName, "push button"); }, 2000) ||
              keyOnTo("shift+Tab", chipName, "push button"));
  input->press("space");
  EXPECT_TRUE(program->app.waitFor("Buscar línea", "text", 5000)) << accessibleTree(program->app);
}

TEST_F(DeskFocusKeys, TheInCallKeypadsKeysAreReachedByTabAndSendTones) {
  start({"ana"});
  if (HasFatalFailure() || IsSkipped()) return;
  RtpSink farEnd;
  Sipp caller(sippPeer("media_uac_waits_bye.xml",
                       {{"ruri", "sip:ana@" + at},
                        {"to_uri", "sip:ana@127.0.0.1"},
                        {"caller", "llamante"},
                        {"rtp_port", std::to_string(farEnd.port())}},
                       at));
  ASSERT_TRUE(program->app.waitFor("Atender", "push button", 15000))
      << sippReport(caller) << accessibleTree(program->app);
  input->press("Return");
  auto keypad = program->app.waitFor("Teclado", "toggle button", 10000);
  ASSERT_TRUE(keypad) << accessibleTree(program->app);
  ASSERT_TRUE(waitUntil(
      [&] {
        auto k = program->app.findFresh("Teclado", "toggle button");
        return k && k->sensitive();
      },
      10000));
  ASSERT_TRUE(input->click(*program->app.findFresh("Teclado", "toggle button")));
  ASSERT_TRUE(waitUntil([&] { return holdsFocus("1", "push button", true); }, 5000))
      << "the keypad's first key takes the focus\n"
      << accessibleTree(program->app);
  ASSERT_TRUE(keyOnTo("Tab", "5", "push button", 6, true));
  input->press("space");
  input->press("Return");
  input->press("7");
  // The three tones reach the caller as telephone events (payload type 101,
  // as the caller offered).
  EXPECT_TRUE(waitUntil(
      [&] {
        farEnd.drain();
        return farEnd.events(101).size() >= 3;
      },
      10000))
      << farEnd.packets.size() << " packets\n"
      << sippReport(caller);
  EXPECT_EQ(farEnd.events(101), (std::vector<int>{5, 5, 7}));
  // On through the keys to "Códigos en llamada".
  EXPECT_TRUE(keyOnTo("Tab", "Códigos en llamada", "push button", 10, true));
  auto hangUp = program->app.findFresh("Colgar", "push button");
  ASSERT_TRUE(hangUp) << accessibleTree(program->app);
  ASSERT_TRUE(input->click(*hangUp));
  EXPECT_TRUE(call_test::finished(caller)) << sippReport(caller);
}

TEST_F(DeskFocusKeys, TabReachesTheCentralBeforeItsButtons) {
  start({"ana"});
  if (HasFatalFailure() || IsSkipped()) return;
  auto lines = program->app.waitFor("Líneas", "push button", 5000);
  ASSERT_TRUE(lines && input->click(*lines)) << accessibleTree(program->app);
  auto add = program->app.waitFor("Línea", "push button", 5000);
  ASSERT_TRUE(add && input->click(*add)) << accessibleTree(program->app);
  ASSERT_TRUE(program->app.waitFor("Nueva cuenta", "", 5000)) << accessibleTree(program->app);
  // From "Interno" back: the buttons beside the central, then the central
  // (whose own focus assistive technology does not see), which comes first.
  ASSERT_TRUE(keyOnTo("Tab", "Interno", "text", 30));
  auto focusAfter = [&](const std::string& key, const std::string& name, const std::string& role) {
    input->press(key);
    return waitUntil([&] { return holdsFocus(name, role); }, 3000);
  };
  EXPECT_TRUE(focusAfter("shift+Tab", "Editar central", "push button"))
      << "Shift+Tab from Interno goes to the last of the central's buttons";
  EXPECT_TRUE(focusAfter("shift+Tab", "Nueva central", "push button"));
  EXPECT_TRUE(focusAfter("Tab", "Editar central", "push button"));
  EXPECT_TRUE(focusAfter("Tab", "Interno", "text")) << "the buttons come right before Interno";
}

}  // namespace
