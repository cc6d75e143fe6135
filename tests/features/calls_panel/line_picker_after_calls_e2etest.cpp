// The line of an outgoing call, chosen in the real program after calls have
// come and gone: a caller rings a line, is answered and hangs up, so the
// calls panel opened beside the workspace and closed again; then the
// dialer's line chip and a history row's "Elegir línea" each open the line
// picker, and the line picked there places the call (the callee, a sipp
// behind the local kamailio, receives the INVITE from that line).
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "tests/support/e2e/diagnostic_log_window.h"
#include "tests/support/e2e/seeded_program.h"
#include "tests/support/peer_process.h"
#include "tests/support/stored_lines.h"
#include "tests/tavrin_linphone/calls/call_fixture.h"
#include "tests/tavrin_linphone/media/shared_pulse.h"

namespace {

using namespace testing_support;
using call_test::sippPeer;
using call_test::sippReport;

// The first node on screen whose name starts so, with that role.
std::optional<AccessibleNode> firstNamedFrom(const AccessibleNode& node, const std::string& start,
                                             const std::string& role) {
  for (const AccessibleNode& child : node.children()) {
    if (!child.showing()) continue;
    if (child.roleName() == role && child.name().rfind(start, 0) == 0) return child;
    if (auto found = firstNamedFrom(child, start, role)) return found;
  }
  return std::nullopt;
}

// A callee for user 300 at kamailio: a sipp that rings until the caller
// cancels, bound as 300's only contact, on port (a free one when 0).
struct Callee {
  explicit Callee(Kamailio& kamailio, int port = 0) : sipp(options(port)) {
    kamailio.rpc({"ul.rm", "location", "s:300"});
    const std::string added = kamailio.rpc({"ul.add", "location", "s:300",
                                            "sip:300@127.0.0.1:" + std::to_string(sipp.port()),
                                            "3600", "1.0", "s:", "0", "0", "0"});
    EXPECT_EQ(added.find("rror"), std::string::npos) << added;
  }
  static SippOptions options(int port) {
    SippOptions o =
        sippPeer("uas_rings_until_cancel.xml", {{"rtp_port", std::to_string(freePort())}});
    o.localPort = port;
    return o;
  }
  // The From of the INVITE it received, once it has one.
  std::string inviteFrom(int timeoutMs = 15000) {
    std::string from;
    waitUntil(
        [&] {
          const auto invites = engine_test::receivedRequests(sipp, "INVITE");
          if (invites.empty()) return false;
          from = engine_test::header(invites.front(), "From");
          return true;
        },
        timeoutMs, 100);
    return from;
  }
  Sipp sipp;
};

TEST(LinePickerEndToEnd, AfterACallTheDialerChipAndAHistoryRowPlaceTheCallOnThePickedLine) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
  AccessibilitySession::shared();
  ASSERT_TRUE(media_test::SharedPulse::server().waitReady())
      << media_test::SharedPulse::server().log();
  Kamailio kamailio("secreto");
  ASSERT_TRUE(kamailio.waitReady()) << kamailio.process().output();
  StorageTestEnv env;
  storeLines(env, kamailio, {"ana", "beto"});
  SeededProgram program(env);
  ASSERT_TRUE(program.app) << program.process->output();
  AccessibleNode& app = program.app;
  auto where = [&] { return accessibleTree(app) + "...\n" + program.process->output(); };
  ASSERT_TRUE(waitUntil(
      [&] {
        return boundLines(kamailio, {"ana", "beto"}) == 2;
      },
      30000, 200))
      << kamailio.rpc("ul.dump") << program.process->output();

  // A caller, 300, rings ana; the operator answers and hangs up.
  int callerPort = 0;
  {
    const std::string at = "127.0.0.1:" + std::to_string(kamailio.port());
    Sipp caller(sippPeer(
        "uac_call_waits_bye.xml",
        {{"ruri", "sip:ana@" + at}, {"to_uri", "sip:ana@127.0.0.1"}, {"caller", "300"}}, at));
    callerPort = caller.port();
    auto answer = app.waitFor("Atender", "push button", 15000);
    ASSERT_TRUE(answer) << sippReport(caller) << where();
    ASSERT_TRUE(answer->activate());
    auto hangUp = app.waitFor("Colgar", "push button", 10000);
    ASSERT_TRUE(hangUp) << where();
    ASSERT_TRUE(hangUp->activate());
    EXPECT_TRUE(call_test::finished(caller)) << sippReport(caller);
    ASSERT_TRUE(waitUntil([&] { return !app.findFresh("Colgar", "push button"); }, 10000))
        << where();
  }

  // The dialer's chip: the picker opens, and beto places the call.
  {
    Callee callee(kamailio);
    std::optional<AccessibleNode> chip;
    ASSERT_TRUE(waitUntil(
        [&] { return (chip = firstNamedFrom(app, "Llamar con ana@", "push button")).has_value(); },
        10000, 100))
        << where();
    auto number = app.waitFor("Número", "text");
    ASSERT_TRUE(number) << where();
    AtspiEditableText* editable = atspi_accessible_get_editable_text_iface(number->get());
    ASSERT_NE(editable, nullptr);
    EXPECT_TRUE(atspi_editable_text_set_text_contents(editable, "300", nullptr));
    g_object_unref(editable);
    ASSERT_TRUE(chip->activate());
    auto beto = app.waitFor("beto@127.0.0.1", "push button", 10000);
    ASSERT_TRUE(beto) << "the chip opened no picker\n" << where();
    ASSERT_TRUE(beto->activate());
    auto chosen = app.waitFor("Llamar con beto@127.0.0.1", "push button", 10000);
    ASSERT_TRUE(chosen) << where();
    auto call = app.waitFor("Llamar", "push button");
    ASSERT_TRUE(call && call->activate()) << where();
    const std::string from = callee.inviteFrom();
    EXPECT_NE(from.find("sip:beto@"), std::string::npos) << from << sippReport(callee.sipp);
    auto hangUp = app.waitFor("Colgar", "push button", 10000);
    ASSERT_TRUE(hangUp && hangUp->activate()) << where();
    EXPECT_TRUE(call_test::finished(callee.sipp)) << sippReport(callee.sipp);
    ASSERT_TRUE(waitUntil([&] { return !app.findFresh("Colgar", "push button"); }, 10000))
        << where();
  }

  // A history row's "Elegir línea": the picker opens, and ana places the
  // call to 300 (the callee answers at 300's binding and at the caller's
  // own address, whichever of the two rows comes first).
  {
    Callee callee(kamailio, callerPort);
    auto history = app.waitFor("Llamadas", "push button");
    ASSERT_TRUE(history && history->activate()) << where();
    auto choose = app.waitFor("Elegir línea", "push button", 10000);
    ASSERT_TRUE(choose) << where();
    ASSERT_TRUE(choose->activate());
    auto ana = app.waitFor("ana@127.0.0.1", "push button", 10000);
    ASSERT_TRUE(ana) << "the row opened no picker\n" << where();
    ASSERT_TRUE(ana->activate());
    const std::string from = callee.inviteFrom();
    EXPECT_NE(from.find("sip:ana@"), std::string::npos) << from << sippReport(callee.sipp);
    auto hangUp = app.waitFor("Colgar", "push button", 10000);
    ASSERT_TRUE(hangUp && hangUp->activate()) << where();
    EXPECT_TRUE(call_test::finished(callee.sipp)) << sippReport(callee.sipp);
  }

  // No picker was asked for with no window to stand in: the program's debug
  // line for that is in its diagnostic log, if anywhere.
  const std::optional<std::string> log = diagnosticLogText(app);
  ASSERT_TRUE(log) << where();
  EXPECT_EQ(log->find("stands in no window's layer host"), std::string::npos) << *log;
  EXPECT_TRUE(program.process->running()) << program.process->output();
  program.process->stop(6000);
}

}  // namespace
