// A registrar's one malformed UDP datagram must not cost the line its PBX: the
// engine still hears the call the registrar sends next, and the refresh after it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/tavrin_linphone/calls/call_fixture.h"
#include "tests/tavrin_linphone/engine_sandbox.h"

using namespace tavrin;
using call_test::CallLog;
using call_test::finished;
using call_test::sippReport;
using engine_test::EngineSandbox;
using engine_test::line;
using engine_test::receivedRequests;
using engine_test::RegistrationLog;
using ::testing::ElementsAre;
using testing_support::awaitTask;
using testing_support::runUntil;
using testing_support::Sipp;

namespace {

// The headers and body of an OPTIONS from the registrar (the scenario sends
// its request line): `extraHeader` goes in among whole headers and
// `contentLength` is what they declare.
std::string hostileRequest(int registrarPort, const std::string& extraHeader,
                           std::size_t contentLength, const std::string& body) {
  const std::string from = "127.0.0.1:" + std::to_string(registrarPort);
  return "Via: SIP/2.0/UDP " + from +
         ";branch=z9hG4bK-hostile\r\n"
         "From: <sip:central@" +
         from +
         ">;tag=hostile\r\n"
         "To: <sip:alice@127.0.0.1>\r\n"
         "Call-ID: hostile@127.0.0.1\r\n"
         "CSeq: 1 OPTIONS\r\n"
         "Max-Forwards: 70\r\n" +
         extraHeader +
         "Content-Type: text/plain\r\nContent-Length: " + std::to_string(contentLength) +
         "\r\n\r\n" + body;
}

}  // namespace

TEST(EngineDatagrams, OneMalformedDatagramFromTheRegistrarLeavesItsCallsAndRefreshesHeard) {
  struct Case {
    const char* name;
    std::string extraHeader;
    std::size_t contentLength;
    std::string body;
  } cases[] = {
      // The declared body is far longer than what came: over UDP the datagram
      // is the whole message, nothing more of it is on its way.
      {"Content-Length larger than the body", "", 20000, "corto"},
      {"a NUL byte in a header", std::string("X-Relleno: a") + '\0' + "b\r\n", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EngineSandbox sandbox;
    std::shared_ptr<LinphoneSipEngine> engine = sandbox.engine();
    RegistrationLog registrations(*engine);
    CallLog calls(*engine);

    Sipp registrar({.scenario = "registrar_hostile_datagram.xml",
                    .localPort = 0,
                    .remote = "",
                    .keys = {},
                    .extra = {"-trace_msg", "-m", "1", "-d", "300"},
                    .transport = "u1"});
    {
      std::ofstream out(registrar.workDir() + "/hostile.sip", std::ios::binary);
      const std::string datagram =
          hostileRequest(registrar.port(), c.extraHeader, c.contentLength, c.body);
      out.write(datagram.data(), static_cast<std::streamsize>(datagram.size()));
    }
    awaitTask(engine->registerAccount(line("acc-1", registrar.port()), "secreto"));

    const std::string id = calls.waitForCall(0);
    ASSERT_FALSE(id.empty()) << "the registrar's call never reached the engine\n"
                             << sippReport(registrar);
    EXPECT_EQ(calls.latest(id)->accountId, "acc-1");
    awaitTask(static_cast<SipEngine&>(*engine).answer(id));
    ASSERT_TRUE(calls.waitFor(id, CallState::ended)) << sippReport(registrar);

    // The scenario ends with the refresh that followed the call, answered.
    runUntil([&] { return !registrar.process().running(); }, 15000);
    EXPECT_TRUE(finished(registrar));
    EXPECT_EQ(receivedRequests(registrar, "REGISTER").size(), 2u);
    EXPECT_THAT(registrations.statesOf("acc-1"), ElementsAre("registering", "registered"));
    EXPECT_EQ(engine->registrations().at("acc-1"), RegistrationState::registered());

    awaitTask(engine->dispose());
  }
}
