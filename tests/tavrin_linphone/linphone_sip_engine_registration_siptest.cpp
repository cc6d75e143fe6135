// Registration on the real engine against sipp registrars on 127.0.0.1.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/tavrin_linphone/engine_sandbox.h"

using namespace tavrin;
using engine_test::EngineSandbox;
using engine_test::header;
using engine_test::LibraryProbe;
using engine_test::line;
using engine_test::receivedRequests;
using engine_test::RegistrationLog;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing_support::awaitTask;
using testing_support::runFor;
using testing_support::runUntil;
using testing_support::Sipp;
using testing_support::SippOptions;

namespace {

// Every new REGISTER transaction (a refresh or the un-REGISTER shares the
// Call-ID of the first) must reach the scenario again, so sipp forgets a call
// as soon as it ends.
std::vector<std::string> traced() {
  return {"-trace_msg", "-deadcall_wait", "0"};
}

// The password is fixed here, so a test gets a refusal by giving registerAccount another one. "u1"
// and "t1" are sipp's names for one UDP or one TCP socket.
SippOptions authRegistrar(std::string user = "alice", std::string transport = "u1") {
  return {.scenario = "registrar_auth.xml",
          .localPort = 0,
          .remote = "",
          .keys = {{"user", std::move(user)}, {"password", "secreto"}, {"realm", "tavrin.test"}},
          .extra = traced(),
          .transport = std::move(transport)};
}

// The scenario gets no user or password to check, which is why some tests register against it with
// just "x".
SippOptions plainRegistrar(std::string scenario) {
  return {.scenario = std::move(scenario),
          .localPort = 0,
          .remote = "",
          .keys = {},
          .extra = traced(),
          .transport = "u1"};
}

// The SipException a finished task failed with.
SipException failureOf(const platform::Task<void>& task, int timeoutMs = 10000) {
  // Only a SipException is caught. Anything else that awaitTask throws passes through and ends the
  // test with its own message.
  try {
    awaitTask(task, timeoutMs);
  } catch (const SipException& e) {
    return e;
  }
  // This failure does not stop the test: the caller gets an exception with an empty message and
  // goes on to its own comparisons, which then fail too.
  ADD_FAILURE() << "the task did not fail with a SipException";
  return SipException("");
}

class EngineRegistration : public ::testing::Test {
 protected:
  // Ends the engine while the sandbox, the probe and the log still exist. It covers only the
  // fixture's engine, so a test that makes another one must dispose of it itself.
  void TearDown() override {
    if (engine) awaitTask(engine->dispose());
  }

  // The order of these members matters. The engine is made from the sandbox and the log holds on
  // to the engine, and since members are destroyed in reverse, the log goes first and the sandbox
  // last.
  EngineSandbox sandbox;
  LibraryProbe probe;
  std::shared_ptr<LinphoneSipEngine> engine = sandbox.engine();
  RegistrationLog log{*engine};
};

}  // namespace

TEST_F(EngineRegistration, RegistersWithDigestAuthenticationAndNamesTheLineInTheContact) {
  struct Case {
    const char* id;
    // The value expected in the Contact. In the second case the four underscores after the 2 stand
    // for the slash, the ñ and the two halves of the emoji.
    const char* zline;
  } cases[] = {
      {"acc-1", "acc-1"},
      // A blank, an accented letter, a slash and a character outside the BMP
      // (two UTF-16 units) each become underscores.
      {"Línea 2/ñ\xF0\x9F\x98\x80", "L_nea_2____"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    Sipp registrar(authRegistrar());
    SipAccount account = line(c.id, registrar.port());
    account.displayName = "Operadora";
    awaitTask(engine->registerAccount(account, "secreto"));

    EXPECT_THAT(log.statesOf(c.id), ElementsAre("registering", "registered"));
    EXPECT_EQ(engine->registrations().at(c.id), RegistrationState::registered());

    const std::vector<std::string> registers = receivedRequests(registrar, "REGISTER");
    ASSERT_EQ(registers.size(), 2u) << "a challenge, then the authenticated REGISTER";
    const std::string& authenticated = registers[1];
    EXPECT_NE(header(authenticated, "Authorization").find("username=\"alice\""), std::string::npos);
    // The semicolons on both sides make this match the whole parameter: "acc-1" would not pass for
    // "acc-12".
    EXPECT_NE(header(authenticated, "Contact").find(std::string(";zline=") + c.zline + ";"),
              std::string::npos)
        << header(authenticated, "Contact");
    EXPECT_EQ(header(authenticated, "Expires"), "600");
    EXPECT_EQ(header(authenticated, "User-Agent"), "TavrinConnect/" + probe.version());
    EXPECT_NE(header(authenticated, "From").find("\"Operadora\" <sip:alice@127.0.0.1>"),
              std::string::npos)
        << header(authenticated, "From");
    // rfind with position 0 looks only at the start of the header, so this is a prefix test.
    EXPECT_EQ(header(authenticated, "Via").rfind("SIP/2.0/UDP ", 0), 0u);

    // The registrar lives only for this round of the loop, so the line has to be removed while
    // there is still someone to answer its un-REGISTER.
    awaitTask(engine->unregister(c.id));
  }
}

// Each case gives the task's message and code and also the state that is published. 401 and 403
// share one message and differ in the code. Silence fails with code 408, but its published state
// shows the message without a number.
TEST_F(EngineRegistration, ARefusedOrUnansweredRegistrationFailsAndLeavesNothingInTheLibrary) {
  struct Case {
    const char* name;
    SippOptions registrar;
    const char* password;
    std::string message;
    std::optional<int> code;
    std::string published;
  } cases[] = {
      {"wrong password", authRegistrar(), "otra", "Usuario o contraseña incorrectos", 401,
       "failed (401 Unauthorized)"},
      {"forbidden", plainRegistrar("registrar_forbidden.xml"), "secreto",
       "Usuario o contraseña incorrectos", 403, "failed (403 Forbidden)"},
      {"silence", plainRegistrar("registrar_silent.xml"), "secreto", "Sin respuesta de la central",
       408, "failed (Sin respuesta de la central)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Sipp registrar(c.registrar);
    const std::string id = std::string("line-") + c.name;
    // The silent registrar makes this wait for the engine's own time-out, which has to come within
    // the 10 seconds failureOf allows.
    const SipException error =
        failureOf(engine->registerAccount(line(id, registrar.port()), c.password));
    EXPECT_EQ(error.message(), c.message);
    EXPECT_EQ(error.code(), c.code);

    // Leaves time for events that arrive after the task has ended. ElementsAre compares the whole
    // list, so a state published late or twice fails the test.
    runFor(50);
    EXPECT_THAT(log.statesOf(id), ElementsAre("registering", c.published));
    EXPECT_EQ(engine->registrations().at(id).toString(), c.published);
    // The library has already dropped the account and its credentials, while the engine's map
    // still holds the line as failed. That entry stays until the line is unregistered.
    EXPECT_EQ(probe.accountCount(engine->nativeCore()), 0u);
    EXPECT_EQ(probe.authInfoCount(engine->nativeCore()), 0u);

    // Un-registering a failed line forgets the failure.
    awaitTask(engine->unregister(id));
    runFor(50);
    EXPECT_THAT(log.statesOf(id), ElementsAre("registering", c.published, "unregistered"));
    EXPECT_EQ(engine->registrations().count(id), 0u);
  }
}

TEST_F(EngineRegistration, UnregisterSendsExpiresZeroThenForgetsTheLine) {
  Sipp registrar(authRegistrar());
  awaitTask(engine->registerAccount(line("acc-1", registrar.port()), "secreto"));
  // Shows that the library did hold the account, so the zero counted further down means it was
  // removed.
  EXPECT_EQ(probe.accountCount(engine->nativeCore()), 1u);

  // A second unregister while the first still waits for the registrar: the
  // first gives way, and the line is published unregistered once.
  platform::Task<void> first = engine->unregister("acc-1");
  // Neither task is awaited before both have been started, so the second call meets the first in
  // progress. Both must then finish without an exception, because awaitTask would pass it on.
  platform::Task<void> second = engine->unregister("acc-1");
  awaitTask(first);
  awaitTask(second);
  runFor(50);

  const std::vector<std::string> registers = receivedRequests(registrar, "REGISTER");
  // Two requests belong to the registration, the challenged one and the authenticated one, so a
  // third must come from the removal. The removal may send more than one, hence the checks on the
  // last.
  ASSERT_GE(registers.size(), 3u);
  // The un-REGISTER is challenged and authenticated again.
  EXPECT_EQ(header(registers.back(), "Expires"), "0");
  EXPECT_NE(header(registers.back(), "Authorization"), "");
  EXPECT_THAT(log.statesOf("acc-1"), ElementsAre("registering", "registered", "unregistered"));
  EXPECT_EQ(engine->registrations().count("acc-1"), 0u);
  EXPECT_EQ(probe.accountCount(engine->nativeCore()), 0u);
  EXPECT_EQ(probe.authInfoCount(engine->nativeCore()), 0u);

  // A line the engine never saw: nothing is published.
  const std::size_t before = log.events.size();
  // The task of an unknown line must also finish without an exception.
  awaitTask(engine->unregister("nunca-vista"));
  runFor(50);
  EXPECT_EQ(log.events.size(), before);
}

TEST_F(EngineRegistration, RefreshesOfARegisteredLinePublishNothing) {
  Sipp registrar(plainRegistrar("registrar_short_expiry.xml"));
  awaitTask(engine->registerAccount(line("acc-1", registrar.port()), "secreto"));
  // This registrar has no credentials to challenge with, so the second REGISTER counts as the
  // refresh and not as the reply to a challenge.
  ASSERT_TRUE(runUntil([&] { return receivedRequests(registrar, "REGISTER").size() >= 2; }, 8000))
      << "the library refreshes a 2 s registration";
  runFor(300);  // the refresh's answer arrives
  EXPECT_THAT(log.statesOf("acc-1"), ElementsAre("registering", "registered"));
}

// The same line id moves from one registrar and user to another. The engine first removes the old
// registration, seen as "unregistered" in the middle of the states, and then registers the new
// one. The different user names show which account and credentials are left.
TEST_F(EngineRegistration, RegisteringALineAgainReplacesItsOldRegistration) {
  Sipp first(authRegistrar("alice"));
  Sipp second(authRegistrar("bruno"));
  awaitTask(engine->registerAccount(line("acc-1", first.port(), "alice"), "secreto"));
  awaitTask(engine->registerAccount(line("acc-1", second.port(), "bruno"), "secreto"));
  runFor(50);

  EXPECT_THAT(log.statesOf("acc-1"), ElementsAre("registering", "registered", "unregistered",
                                                 "registering", "registered"));
  // The last request the old registrar heard is a removal, so no binding of the line is left
  // behind there.
  EXPECT_EQ(header(receivedRequests(first, "REGISTER").back(), "Expires"), "0");
  EXPECT_NE(header(receivedRequests(second, "REGISTER").back(), "From").find("sip:bruno@"),
            std::string::npos);
  EXPECT_EQ(probe.accountCount(engine->nativeCore()), 1u);
  // The check below reads the first element of the library's list, which is a null pointer when
  // the list is empty, so the test must stop here if there is none.
  ASSERT_EQ(probe.authInfoCount(engine->nativeCore()), 1u);
  EXPECT_STREQ(probe.linphone_auth_info_get_username(static_cast<const LinphoneAuthInfo*>(
                   probe.linphone_core_get_auth_info_list(engine->nativeCore())->data)),
               "bruno");
}

TEST_F(EngineRegistration, TcpThenTlsEnableTheirTransportsNextToUdpForGood) {
  Sipp tcpRegistrar(authRegistrar("alice", "t1"));
  awaitTask(engine->registerAccount(
      line("tcp-line", tcpRegistrar.port(), "alice", SipTransport::tcp), "secreto"));
  const std::vector<std::string> registers = receivedRequests(tcpRegistrar, "REGISTER");
  ASSERT_FALSE(registers.empty());
  EXPECT_EQ(header(registers.back(), "Via").rfind("SIP/2.0/TCP ", 0), 0u);
  // A port of 0 means that the transport is off. TLS is still off here because no line has asked
  // for it yet.
  LibraryProbe::Ports ports = probe.transportsUsed(engine->nativeCore());
  EXPECT_GT(ports.udp, 0);
  EXPECT_GT(ports.tcp, 0);
  EXPECT_EQ(ports.tls, 0);

  // Nothing answers TLS on this port: the line fails, its transport stays on.
  const int closedPort = testing_support::freePort();
  (void)failureOf(
      engine->registerAccount(line("tls-line", closedPort, "alice", SipTransport::tls), "secreto"));
  awaitTask(engine->unregister("tcp-line"));
  // By now the TCP line is gone and the TLS line never registered, yet both transports must still
  // be on: they are not switched off when the last line using them goes.
  ports = probe.transportsUsed(engine->nativeCore());
  EXPECT_GT(ports.udp, 0);
  EXPECT_GT(ports.tcp, 0);
  EXPECT_GT(ports.tls, 0);
}

TEST_F(EngineRegistration, WssIsRefusedBeforeAnythingHappens) {
  SipAccount account = line("web", 5060);
  account.transport = SipTransport::wss;
  const SipException error = failureOf(engine->registerAccount(account, "secreto"));
  EXPECT_EQ(error.message(), "WSS es solo para la versión web; en nativo usar UDP, TCP o TLS");
  EXPECT_EQ(error.code(), std::nullopt);
  // No core and no data folder show that the transport is checked before the engine starts the
  // library or writes to disk. The error has no code because no SIP answer caused it.
  EXPECT_EQ(engine->nativeCore(), nullptr);
  EXPECT_FALSE(std::filesystem::exists(sandbox.dataDir()));
  runFor(50);
  EXPECT_THAT(log.events, IsEmpty());
}

// The enabled codecs belong to the whole core, not to one account, so the engine enables the union
// of what its lines ask for. With a asking for PCMU and b for opus and PCMU, the result is those
// two, with PCMU listed once.
TEST_F(EngineRegistration, TheCodecsOfEveryLineAreExactlyTheOnesEnabled) {
  Sipp first(authRegistrar());
  Sipp second(authRegistrar());
  SipAccount a = line("a", first.port());
  a.codecs = {"PCMU"};
  SipAccount b = line("b", second.port());
  b.codecs = {"opus", "PCMU"};
  awaitTask(engine->registerAccount(a, "secreto"));
  EXPECT_THAT(probe.enabledCodecs(engine->nativeCore()), ElementsAre("PCMU"));
  awaitTask(engine->registerAccount(b, "secreto"));
  std::vector<std::string> enabled = probe.enabledCodecs(engine->nativeCore());
  // Sorted because the order in which the library lists its codecs is not what this test checks.
  std::sort(enabled.begin(), enabled.end());
  EXPECT_THAT(enabled, ElementsAre("OPUS", "PCMU"));
}

TEST_F(EngineRegistration, TheFirstLineIsTheDefaultAccountAndTheNextTakesOverWhenItGoes) {
  Sipp first(authRegistrar());
  Sipp second(authRegistrar());
  awaitTask(engine->registerAccount(line("first", first.port()), "secreto"));
  awaitTask(engine->registerAccount(line("second", second.port()), "secreto"));
  // Registering a second line must not take the default away from the first.
  EXPECT_EQ(probe.defaultAccountId(engine->nativeCore()), "first");
  awaitTask(engine->unregister("first"));
  EXPECT_EQ(probe.defaultAccountId(engine->nativeCore()), "second");
}

TEST_F(EngineRegistration, RemovingOneLineKeepsTheCredentialsOfAnotherWithTheSameUser) {
  // Two lines of the same user on the same registrar: removing the first must
  // not take the credentials the second needs for its own un-REGISTER.
  Sipp registrar(authRegistrar());
  awaitTask(engine->registerAccount(line("first", registrar.port()), "secreto"));
  awaitTask(engine->registerAccount(line("second", registrar.port()), "secreto"));
  awaitTask(engine->unregister("first"));
  // One entry must remain as long as a line still uses it, and it goes only with the last such
  // line, as the zero at the end shows.
  EXPECT_EQ(probe.authInfoCount(engine->nativeCore()), 1u);

  awaitTask(engine->unregister("second"));
  runFor(50);
  // A refused un-REGISTER would show as failed before the line is forgotten.
  EXPECT_THAT(log.statesOf("second"), ElementsAre("registering", "registered", "unregistered"));
  EXPECT_EQ(probe.authInfoCount(engine->nativeCore()), 0u);
}

// While a register waits for its registrar, a second register of the same line
// takes the line over: the first gives way at once, publishing nothing, and
// the second registers undisturbed.
TEST_F(EngineRegistration, ANewerRegisterOfTheSameLineTakesOverAWaitingOne) {
  // This test needs its own engine with a registration time-out of 60 seconds. The waiting task is
  // given only 5 seconds to fail, so its failure can only come from the takeover and not from the
  // time-out.
  EngineSandbox patient;
  auto slowEngine =
      patient.engine({.registrationTimeoutMs = 60000, .unregistrationTimeoutMs = 1500});
  RegistrationLog slowLog(*slowEngine);
  Sipp silent(plainRegistrar("registrar_silent.xml"));
  Sipp registrar(authRegistrar());

  platform::Task<void> waiting = slowEngine->registerAccount(line("acc-1", silent.port()), "x");
  // Waits until the first REGISTER has really reached the silent registrar. Otherwise the second
  // call might replace a register that had not been sent yet.
  ASSERT_TRUE(runUntil([&] { return !receivedRequests(silent, "REGISTER").empty(); }));
  platform::Task<void> newer =
      slowEngine->registerAccount(line("acc-1", registrar.port()), "secreto");

  const SipException error = failureOf(waiting, 5000);
  EXPECT_EQ(error.message(), "Registro reemplazado: la línea se volvió a registrar");
  EXPECT_EQ(error.code(), std::nullopt);
  awaitTask(newer);
  runFor(50);
  EXPECT_THAT(slowLog.statesOf("acc-1"), ElementsAre("registering", "registered"));
  EXPECT_EQ(slowEngine->registrations().at("acc-1"), RegistrationState::registered());
  // The account that was waiting on the silent registrar must be gone from the library too, not
  // just from the published states.
  EXPECT_EQ(probe.accountCount(slowEngine->nativeCore()), 1u);
  awaitTask(slowEngine->dispose());
}

// unregister, and dispose, of a line whose register is still waiting end that
// register at once rather than after its time-out; with a registrar that never
// answers, the removal itself gives up after the un-registration time.
TEST_F(EngineRegistration, UnregisterOrDisposeEndAWaitingRegisterAtOnce) {
  // Both ways of ending the line run through the same steps, each with a new engine and registrar,
  // because a disposed engine cannot serve the next round.
  for (const bool byDispose : {false, true}) {
    SCOPED_TRACE(byDispose ? "dispose" : "unregister");
    EngineSandbox patient;
    auto slowEngine =
        patient.engine({.registrationTimeoutMs = 60000, .unregistrationTimeoutMs = 1500});
    RegistrationLog slowLog(*slowEngine);
    Sipp silent(plainRegistrar("registrar_silent.xml"));

    platform::Task<void> waiting = slowEngine->registerAccount(line("acc-1", silent.port()), "x");
    ASSERT_TRUE(runUntil([&] { return !receivedRequests(silent, "REGISTER").empty(); }));
    platform::Task<void> ending =
        byDispose ? slowEngine->dispose() : slowEngine->unregister("acc-1");

    // The waiting task must fail within 5 seconds although its own time-out is 60, so it is the
    // ending that stops it.
    const SipException error = failureOf(waiting, 5000);
    EXPECT_EQ(error.message(), "Registro cancelado: la línea se desconectó");
    awaitTask(ending);
    runFor(50);
    // There is no "failed" in between: a register that is cancelled is published only as
    // unregistered.
    EXPECT_THAT(slowLog.statesOf("acc-1"), ElementsAre("registering", "unregistered"));
    EXPECT_EQ(slowEngine->registrations().count("acc-1"), 0u);
    if (!byDispose) {
      EXPECT_EQ(probe.accountCount(slowEngine->nativeCore()), 0u);
    }
    // In the dispose round this is a second dispose of the same engine, which must finish without
    // an exception.
    awaitTask(slowEngine->dispose());
  }
}

// A line given up on while its REGISTER is still unanswered: the 200 that comes
// afterwards creates a binding at the registrar, so unregister, and dispose,
// wait for it and take that binding back with an un-REGISTER.
TEST_F(EngineRegistration, UnregisterOrDisposeTakeBackTheBindingOfAnUnansweredRegister) {
  for (const bool byDispose : {false, true}) {
    SCOPED_TRACE(byDispose ? "dispose" : "unregister");
    EngineSandbox patient;
    // Unlike the 1500 ms used with the silent registrar, 6000 ms leaves time for the late 200 to
    // arrive and for the un-REGISTER that follows it.
    auto slowEngine =
        patient.engine({.registrationTimeoutMs = 60000, .unregistrationTimeoutMs = 6000});
    RegistrationLog slowLog(*slowEngine);
    Sipp slow(plainRegistrar("registrar_slow.xml"));

    platform::Task<void> waiting = slowEngine->registerAccount(line("acc-1", slow.port()), "x");
    ASSERT_TRUE(runUntil([&] { return !receivedRequests(slow, "REGISTER").empty(); }));
    platform::Task<void> ending =
        byDispose ? slowEngine->dispose() : slowEngine->unregister("acc-1");

    // The caller is told at once. Only the ending task stays to wait for the registrar's late
    // answer.
    const SipException error = failureOf(waiting, 5000);
    EXPECT_EQ(error.message(), "Registro cancelado: la línea se desconectó");
    // The wait is longer than the engine's own 6000 ms limit, so the engine's limit is reached
    // before the test's.
    awaitTask(ending, 15000);

    // The first REGISTER (and its retransmissions) carries 600; everything the
    // registrar hears after its 200 is the un-REGISTER.
    const std::vector<std::string> registers = receivedRequests(slow, "REGISTER");
    ASSERT_GE(registers.size(), 2u);
    EXPECT_EQ(header(registers.front(), "Expires"), "600");
    EXPECT_EQ(header(registers.back(), "Expires"), "0");
    EXPECT_NE(header(registers.back(), "CSeq"), header(registers.front(), "CSeq"))
        << "a new transaction, not a retransmission";
    runFor(50);
    // The late 200 is published as "registered" even though the caller's task has already failed,
    // and the removal follows it. With the silent registrar that middle state does not appear.
    EXPECT_THAT(slowLog.statesOf("acc-1"),
                ElementsAre("registering", "registered", "unregistered"));
    EXPECT_EQ(slowEngine->registrations().count("acc-1"), 0u);
    awaitTask(slowEngine->dispose());
  }
}
