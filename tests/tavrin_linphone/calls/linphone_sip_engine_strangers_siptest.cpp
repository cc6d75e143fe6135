// The engine takes SIP requests only from its lines' PBX: a stranger on the
// network (here 127.0.0.2 and its neighbours, while kamailio is on
// 127.0.0.1) that sends straight to the engine's port is neither answered nor
// rung, over UDP or TCP, also in a scanner's burst, while the PBX's own calls
// keep coming through.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/debug.h"
#include "tests/support/debug_lines.h"
#include "tests/tavrin_linphone/calls/call_fixture.h"

using namespace tavrin;
using call_test::CallLog;
using call_test::EngineCalls;
using call_test::finished;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using testing_support::awaitTask;
using testing_support::runFor;
using testing_support::runUntil;
using testing_support::Sipp;

namespace {

// A socket of a host on the loopback range other than the PBX's.
class Stranger {
 public:
  explicit Stranger(const char* host, int type = SOCK_DGRAM) : host_(host) {
    fd_ = ::socket(AF_INET, type, 0);
    sockaddr_in at = address(host, 0);
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) {
      ADD_FAILURE() << "cannot bind " << host;
    }
    socklen_t length = sizeof at;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&at), &length);
    port_ = ntohs(at.sin_port);
  }
  ~Stranger() { ::close(fd_); }
  Stranger(const Stranger&) = delete;
  Stranger& operator=(const Stranger&) = delete;

  const std::string& host() const { return host_; }
  int port() const { return port_; }

  void sendTo(int port, const std::string& datagram) const {
    const sockaddr_in to = address("127.0.0.1", port);
    (void)::sendto(fd_, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&to),
                   sizeof to);
  }
  bool connectTo(int port) const {
    const sockaddr_in to = address("127.0.0.1", port);
    return ::connect(fd_, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0;
  }
  void send(const std::string& bytes) const { (void)::send(fd_, bytes.data(), bytes.size(), 0); }

  // What has come back so far, without waiting. For a connection, `closed`
  // tells whether the other end closed it.
  std::string received(bool* closed = nullptr) const {
    std::string all;
    char buffer[65536];
    for (;;) {
      const ssize_t n = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
      if (n > 0) {
        all.append(buffer, static_cast<std::size_t>(n));
        continue;
      }
      if (closed) *closed = n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
      return all;
    }
  }

  // A request as a scanner sends it ("INVITE", "OPTIONS", "REGISTER"), to
  // `requestUri`, Via naming this socket.
  std::string request(const std::string& method, const std::string& requestUri,
                      const std::string& callId, const char* transport = "UDP") const {
    const std::string self = host_ + ":" + std::to_string(port_);
    const std::string sdp =
        method != "INVITE" ? ""
                           : "v=0\r\no=scan 1 1 IN IP4 " + host_ + "\r\ns=-\r\nc=IN IP4 " + host_ +
                                 "\r\nt=0 0\r\nm=audio 40000 RTP/AVP 0\r\na=rtpmap:0 PCMU/8000\r\n";
    return method + " " + requestUri + " SIP/2.0\r\n" + "Via: SIP/2.0/" + transport + " " + self +
           ";branch=z9hG4bK-" + callId + ";rport\r\n" + "From: \"friendly-scanner\" <sip:100@" +
           host_ + ">;tag=" + callId + "\r\n" +
           "To: " + (method == "REGISTER" ? "<sip:100@127.0.0.1>" : "<" + requestUri + ">") +
           "\r\nCall-ID: " + callId + "@" + host_ + "\r\n" + "CSeq: 1 " + method + "\r\n" +
           "Contact: <sip:100@" + self + ">\r\n" + "Max-Forwards: 70\r\n" +
           "User-Agent: friendly-scanner\r\n" +
           (sdp.empty() ? "" : "Content-Type: application/sdp\r\n") +
           "Content-Length: " + std::to_string(sdp.size()) + "\r\n\r\n" + sdp;
  }

 private:
  static sockaddr_in address(const char* host, int port) {
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(static_cast<std::uint16_t>(port));
    inet_pton(AF_INET, host, &at.sin_addr);
    return at;
  }
  std::string host_;
  int fd_ = -1;
  int port_ = 0;
};

double cpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

class Strangers : public EngineCalls {
 protected:
  std::shared_ptr<LinphoneSipEngine> engine = newEngine();
  SipEngine& api = *engine;
  CallLog calls{*engine};
};

}  // namespace

TEST_F(Strangers, AStrangersInviteNeitherRingsNorIsAnsweredWhileThePbxsRings) {
  // The central given by its address and by a name the system resolves.
  for (const char* central : {"127.0.0.1", "localhost"}) {
    SCOPED_TRACE(central);
    CallLog log(*engine);
    testing_support::DebugLines debug;
    registerLine(*engine, lineAt("ana", "ana", central));
    const int port = sipPortOf(*engine);

    Stranger scanner("127.0.0.2");
    const std::string engineUri = "sip:100@127.0.0.1:" + std::to_string(port);
    scanner.sendTo(port, scanner.request("INVITE", engineUri, std::string("i-") + central));
    scanner.sendTo(port, scanner.request("OPTIONS", engineUri, std::string("o-") + central));
    runFor(1500);
    EXPECT_THAT(log.ids(), IsEmpty()) << "a stranger's INVITE rang";
    EXPECT_THAT(api.activeCalls(), IsEmpty());
    EXPECT_EQ(scanner.received(), "") << "a stranger was answered";
    // Both in one line: at most one a second for each sender.
    const auto dropped = debug.containing("de 127.0.0.2:");
    ASSERT_EQ(dropped.size(), 1u) << ::testing::PrintToString(debug.lines);
    EXPECT_THAT(dropped[0], HasSubstr("no viene de la central de ninguna línea"));

    // The same INVITE through the registrar rings on the line.
    scanner.sendTo(kamailio.port(), scanner.request("INVITE", "sip:ana@" + kamailioAddress(),
                                                    std::string("k-") + central));
    const std::string id = log.waitForCall(0);
    ASSERT_FALSE(id.empty()) << "the registrar's INVITE did not ring";
    EXPECT_EQ(log.latest(id)->accountId, "ana");
    EXPECT_EQ(log.latest(id)->state, CallState::incoming);
    awaitTask(api.hangup(id));
    ASSERT_TRUE(log.waitFor(id, CallState::ended));
    awaitTask(engine->unregister("ana"));
  }
}

TEST_F(Strangers, AStrangersConnectionIsClosedUnreadAndTheTcpLineKeepsItsCalls) {
  SipAccount account = lineAt("ana", "ana");
  account.transport = SipTransport::tcp;
  registerLine(*engine, account);
  const int tcpPort = probe.transportsUsed(engine->nativeCore()).tcp;
  ASSERT_GT(tcpPort, 0);

  Stranger scanner("127.0.0.2", SOCK_STREAM);
  ASSERT_TRUE(scanner.connectTo(tcpPort));
  scanner.send(scanner.request(
      "INVITE", "sip:100@127.0.0.1:" + std::to_string(tcpPort) + ";transport=tcp", "t-1", "TCP"));
  bool closed = false;
  std::string answer;
  runUntil(
      [&] {
        answer += scanner.received(&closed);
        return closed;
      },
      3000);
  EXPECT_TRUE(closed) << "the stranger's connection stayed open";
  runFor(1000);
  EXPECT_EQ(answer, "") << "a stranger was answered";
  EXPECT_THAT(calls.ids(), IsEmpty()) << "a stranger's INVITE rang";

  // The PBX's call still comes, over the line's own connection.
  Sipp caller(callerThroughKamailio("uac_call_hangs_up.xml", "ana", {"-d", "300"}));
  const std::string id = calls.waitForCall(0);
  ASSERT_FALSE(id.empty()) << caller.process().output();
  awaitTask(api.answer(id));
  ASSERT_TRUE(calls.waitFor(id, CallState::ended));
  EXPECT_TRUE(finished(caller));
}

// A scanner's burst (3 000 datagrams at 300 a second from three hosts) while
// the PBX calls a line that answers at once: the call is answered during the
// burst, and the next one right after it.
TEST_F(Strangers, AScannersBurstKeepsNoCallOutAndLeavesTheEngineIdle) {
  registerLine(*engine, lineAt("ana", "ana"));
  const int port = sipPortOf(*engine);
  testing_support::DebugLines debug;

  std::atomic<bool> burstDone = false;
  const auto burstStart = std::chrono::steady_clock::now();
  std::thread scanner([port, &burstDone] {
    Stranger hosts[] = {Stranger("127.0.0.2"), Stranger("127.0.0.3"), Stranger("127.0.0.4")};
    const char* methods[] = {"OPTIONS", "REGISTER", "INVITE"};
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 3000; ++i) {
      std::this_thread::sleep_until(start + std::chrono::microseconds(i * 1000000LL / 300));
      const Stranger& from = hosts[i % 3];
      from.sendTo(port,
                  from.request(methods[(i / 3) % 3], "sip:100@127.0.0.1:" + std::to_string(port),
                               "scan-" + std::to_string(i)));
    }
    burstDone = true;
  });

  // The line answers every call at once.
  auto answerEach = [&](const char* what) {
    const std::size_t before = calls.ids().size();
    Sipp caller(callerThroughKamailio("uac_call_hangs_up.xml", "ana", {"-d", "500"}));
    const std::string id = calls.waitForCall(before);
    EXPECT_FALSE(id.empty()) << what << ": the PBX's call did not ring\n"
                             << caller.process().output();
    if (id.empty()) return;
    awaitTask(api.answer(id));
    EXPECT_TRUE(calls.waitFor(id, CallState::ended)) << what;
    EXPECT_TRUE(calls.latest(id)->connectedAt) << what;
    EXPECT_TRUE(finished(caller)) << what;
  };
  runFor(2000);
  answerEach("during the burst");
  const bool answeredDuringBurst = !burstDone;
  runUntil([&] { return burstDone.load(); }, 20000);
  scanner.join();
  const double burstSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - burstStart).count();
  EXPECT_TRUE(answeredDuringBurst) << "the first call ended after the burst";
  answerEach("right after the burst");
  EXPECT_EQ(calls.ids().size(), 2u) << "a stranger's call rang";

  // What the engine costs once the burst is over (reported, not asserted).
  const double cpuBefore = cpuSeconds();
  const auto idleStart = std::chrono::steady_clock::now();
  runFor(2000);
  const double idle =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - idleStart).count();
  const double share = (cpuSeconds() - cpuBefore) / idle;
  std::printf("[ burst ] CPU after the burst: %.1f %% of one core over %.1f s\n", share * 100,
              idle);
  RecordProperty("cpu_after_burst_percent", std::to_string(share * 100));

  // At most one line a second for each of the three senders.
  const std::size_t lines = debug.containing("no viene de la central").size();
  EXPECT_GE(lines, 3u);
  EXPECT_LE(lines, 3u * static_cast<std::size_t>(burstSeconds + 2));
}

// A caller that lets its call ring forever holds its line no longer than the
// library's incoming-call time-out (shortened here), and the line takes the
// PBX's next call while it rings.
TEST_F(EngineCalls, ACallNobodyEndsRingsOutAtTheTimeOutAndTheLineTakesTheNextCall) {
  LinphoneSipEngine::Options options = engine_test::EngineSandbox::quickOptions();
  options.incomingTimeoutSeconds = 4;
  engine_test::EngineSandbox sandbox;
  auto engine = sandbox.engine(options);
  SipEngine& api = *engine;
  CallLog calls(*engine);
  registerLine(*engine, lineAt("ana", "ana"));

  Sipp forever(callerThroughKamailio("uac_call_never_cancels.xml", "ana", {"-nd", "-d", "30000"}));
  const std::string ringing = calls.waitForCall(0);
  ASSERT_FALSE(ringing.empty()) << forever.process().output();

  Sipp next(callerThroughKamailio("uac_call_hangs_up.xml", "ana", {"-d", "300"}));
  const std::string id = calls.waitForCall(1);
  ASSERT_FALSE(id.empty()) << "the line's next call did not ring\n" << next.process().output();
  EXPECT_EQ(calls.latest(ringing)->state, CallState::incoming);
  awaitTask(api.answer(id));
  ASSERT_TRUE(calls.waitFor(id, CallState::ended));
  EXPECT_TRUE(finished(next));

  EXPECT_TRUE(runUntil([&] { return calls.latest(ringing)->isOver(); }, 15000))
      << "the unanswered call still rings";
  // The library ends it as a call it could not take.
  EXPECT_THAT(calls.statesOf(ringing), ::testing::ElementsAre("incoming", "failed"));
  EXPECT_EQ(calls.latest(ringing)->endReason, "486");
  EXPECT_FALSE(calls.latest(ringing)->connectedAt);
  EXPECT_THAT(api.activeCalls(), IsEmpty());
  awaitTask(engine->dispose());
}
