#pragma once
// What the call tests share: an engine whose lines register at a private
// kamailio, a recorder of its call snapshots, sipp callers and callees on
// 127.0.0.1, and a test-owned socket that receives a call's RTP.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/async/subscription.h"
#include "tests/support/test_paths.h"
#include "tests/tavrin_linphone/engine_sandbox.h"

namespace call_test {

using testing_support::awaitTask;
using testing_support::runUntil;

// Every snapshot an engine published, in order.
class CallLog {
 public:
  explicit CallLog(const tavrin::SipEngine& engine)
      : subscription_(engine.callUpdates().listen(
            [this](const tavrin::SipCall& call) { snapshots.push_back(call); })) {}

  std::vector<std::string> statesOf(const std::string& callId) const {
    std::vector<std::string> out;
    for (const auto& c : snapshots) {
      if (c.id == callId) out.push_back(tavrin::nameOf(c.state));
    }
    return out;
  }
  std::vector<tavrin::SipCall> of(const std::string& callId) const {
    std::vector<tavrin::SipCall> out;
    for (const auto& c : snapshots) {
      if (c.id == callId) out.push_back(c);
    }
    return out;
  }
  std::optional<tavrin::SipCall> latest(const std::string& callId) const {
    for (auto it = snapshots.rbegin(); it != snapshots.rend(); ++it) {
      if (it->id == callId) return *it;
    }
    return std::nullopt;
  }
  // The ids of the calls, in the order they were first seen.
  std::vector<std::string> ids() const {
    std::vector<std::string> out;
    for (const auto& c : snapshots) {
      if (std::find(out.begin(), out.end(), c.id) == out.end()) out.push_back(c.id);
    }
    return out;
  }
  // Runs the loop until the call's latest snapshot is in that state.
  bool waitFor(const std::string& callId, tavrin::CallState state, int timeoutMs = 10000) const {
    return runUntil(
        [&] {
          auto c = latest(callId);
          return c && c->state == state;
        },
        timeoutMs);
  }
  // Runs the loop until the n-th call (0 first) has been seen; its id, or "".
  std::string waitForCall(std::size_t n, int timeoutMs = 10000) const {
    runUntil([&] { return ids().size() > n; }, timeoutMs);
    const auto all = ids();
    return all.size() > n ? all[n] : "";
  }

  std::vector<tavrin::SipCall> snapshots;

 private:
  platform::Subscription subscription_;
};

// A sipp peer's options, with its messages traced for the test to read.
inline testing_support::SippOptions sippPeer(std::string scenario,
                                             std::map<std::string, std::string> keys,
                                             std::string remote = "",
                                             std::vector<std::string> extra = {}) {
  std::vector<std::string> args = {"-trace_msg", "-m", "1"};
  args.insert(args.end(), extra.begin(), extra.end());
  return {.scenario = std::move(scenario),
          .localPort = 0,
          .remote = std::move(remote),
          .keys = std::move(keys),
          .extra = std::move(args),
          .transport = "u1"};
}

// What a sipp peer printed and the errors it logged.
inline std::string sippReport(const testing_support::Sipp& sipp) {
  std::string report = const_cast<testing_support::Sipp&>(sipp).process().output();
  for (const auto& file : std::filesystem::directory_iterator(sipp.workDir())) {
    if (!file.path().string().ends_with("_errors.log")) continue;
    std::ifstream in(file.path());
    std::stringstream text;
    text << in.rdbuf();
    report += "\n" + text.str();
  }
  return report;
}

// Whether a sipp peer ran its scenario to the end (its checks passed).
inline ::testing::AssertionResult finished(testing_support::Sipp& sipp, int timeoutMs = 15000) {
  const int status = sipp.process().waitExit(timeoutMs);
  if (status == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "sipp " << (status < 0 ? "still running" : "failed") << ":\n"
         << sippReport(sipp);
}

// Kamailio may swap two requests sent back to back: before the next request
// of a dialog, wait until the callee has the ACK of the answer (acks in all).
inline ::testing::AssertionResult acknowledged(const testing_support::Sipp& sipp,
                                               std::size_t acks = 1) {
  if (runUntil([&] { return engine_test::receivedRequests(sipp, "ACK").size() >= acks; })) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << sippReport(sipp);
}

// When a sipp peer started with -trace_msg first sent a request of that
// method, by the wall clock its log heads each message with; none when it sent
// none.
inline std::optional<std::chrono::system_clock::time_point> sentAt(
    const testing_support::Sipp& sipp, const std::string& method) {
  for (const auto& file : std::filesystem::directory_iterator(sipp.workDir())) {
    if (!file.path().string().ends_with("_messages.log")) continue;
    std::ifstream in(file.path());
    std::string line;
    std::string stamp;
    bool sent = false;
    while (std::getline(in, line)) {
      if (line.starts_with("-----")) {
        stamp = line.substr(line.find_first_not_of("- "));
        sent = false;
      } else if (line.find("message sent") != std::string::npos) {
        sent = true;
      } else if (sent && !line.empty() && line != "\r") {
        sent = false;
        if (!line.starts_with(method + " ")) continue;
        // "2026-12-16 03:04:40.876069", local time.
        std::tm tm{};
        std::istringstream text(stamp);
        text >> std::get_time(&tm, "%Y-%m-%d %H:%M:%S");
        if (text.fail()) return std::nullopt;
        double fraction = 0;  // ".876069"
        text >> fraction;
        tm.tm_isdst = -1;
        const std::time_t seconds = std::mktime(&tm);
        return std::chrono::system_clock::from_time_t(seconds) +
               std::chrono::microseconds(static_cast<long long>(fraction * 1e6));
      }
    }
  }
  return std::nullopt;
}

// The length in seconds of a PCM WAV file (its data chunk over its byte
// rate), or 0 when there is no such file yet.
inline double wavSeconds(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return 0;
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto u32 = [&](std::size_t at) {
    return std::uint32_t(std::uint8_t(bytes[at])) |
           std::uint32_t(std::uint8_t(bytes[at + 1])) << 8 |
           std::uint32_t(std::uint8_t(bytes[at + 2])) << 16 |
           std::uint32_t(std::uint8_t(bytes[at + 3])) << 24;
  };
  if (bytes.size() < 12 || std::string(bytes.data(), 4) != "RIFF") return 0;
  std::uint32_t byteRate = 0;
  std::size_t at = 12;
  while (at + 8 <= bytes.size()) {
    const std::string id(bytes.data() + at, 4);
    const std::uint32_t size = u32(at + 4);
    if (id == "fmt " && at + 16 <= bytes.size()) byteRate = u32(at + 16);
    if (id == "data") {
      // A recorder still writing may not have set the size yet: count what is there.
      const std::size_t data =
          std::min<std::size_t>(size ? size : bytes.size(), bytes.size() - at - 8);
      return byteRate ? double(data) / byteRate : 0;
    }
    at += 8 + size + (size & 1);
  }
  return 0;
}

// A UDP socket on 127.0.0.1 that keeps the RTP packets sent to it.
class RtpSink {
 public:
  RtpSink() : port_(testing_support::freePort()) {
    fd_ = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(static_cast<std::uint16_t>(port_));
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) {
      ADD_FAILURE() << "cannot bind the RTP sink";
    }
    ::fcntl(fd_, F_SETFL, O_NONBLOCK);
  }
  ~RtpSink() { ::close(fd_); }
  RtpSink(const RtpSink&) = delete;
  RtpSink& operator=(const RtpSink&) = delete;

  int port() const { return port_; }

  struct Packet {
    int payloadType;
    std::uint32_t timestamp;
    std::vector<std::uint8_t> payload;
  };

  // Reads what has arrived since the last call.
  void drain() {
    std::uint8_t buffer[2048];
    for (;;) {
      const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
      if (n < 12) {
        if (n < 0) return;
        continue;
      }
      const int csrcCount = buffer[0] & 0x0f;
      const bool extension = buffer[0] & 0x10;
      std::size_t header = 12 + 4 * static_cast<std::size_t>(csrcCount);
      if (extension && static_cast<std::size_t>(n) >= header + 4) {
        header += 4 + 4 * ((buffer[header + 2] << 8) | buffer[header + 3]);
      }
      if (static_cast<std::size_t>(n) < header) continue;
      Packet p;
      p.payloadType = buffer[1] & 0x7f;
      p.timestamp = (std::uint32_t(buffer[4]) << 24) | (std::uint32_t(buffer[5]) << 16) |
                    (std::uint32_t(buffer[6]) << 8) | buffer[7];
      p.payload.assign(buffer + header, buffer + n);
      packets.push_back(std::move(p));
    }
  }

  // The RFC 2833 events of one payload type, one per event (its packets share
  // a timestamp), in the order they began.
  std::vector<int> events(int payloadType) const {
    std::vector<int> codes;
    std::vector<std::uint32_t> seen;
    for (const Packet& p : packets) {
      if (p.payloadType != payloadType || p.payload.empty()) continue;
      if (std::find(seen.begin(), seen.end(), p.timestamp) != seen.end()) continue;
      seen.push_back(p.timestamp);
      codes.push_back(p.payload[0]);
    }
    return codes;
  }

  std::vector<Packet> packets;

 private:
  int port_;
  int fd_ = -1;
};

// An engine with lines at a private kamailio (every line's password is the
// same), and what it published.
class EngineCalls : public ::testing::Test {
 protected:
  static constexpr const char* kPassword = "secreto";

  EngineCalls() = default;
  // With a kamailio started with these defines of its configuration.
  explicit EngineCalls(std::vector<std::string> kamailioDefines)
      : kamailio(kPassword, std::move(kamailioDefines)) {}

  void SetUp() override { ASSERT_TRUE(kamailio.waitReady()) << kamailio.process().output(); }
  void TearDown() override {
    for (const auto& e : engines_) awaitTask(e->dispose());
  }

  // The private home of the first engine.
  std::string sandboxRoot() const { return sandboxes_.front()->root(); }

  std::shared_ptr<tavrin::LinphoneSipEngine> newEngine() {
    engines_.push_back(
        sandboxes_.emplace_back(std::make_unique<engine_test::EngineSandbox>())->engine());
    return engines_.back();
  }

  tavrin::SipAccount lineAt(std::string id, std::string user, std::string domain = "127.0.0.1") {
    tavrin::SipAccount account = engine_test::line(std::move(id), kamailio.port(), std::move(user));
    account.domain = std::move(domain);
    return account;
  }
  void registerLine(tavrin::LinphoneSipEngine& on, const tavrin::SipAccount& account) {
    awaitTask(on.registerAccount(account, kPassword));
  }

  // The engine's own SIP port (the library picked it).
  int sipPortOf(tavrin::LinphoneSipEngine& of) const {
    return probe.transportsUsed(of.nativeCore()).udp;
  }
  std::string kamailioAddress() const { return "127.0.0.1:" + std::to_string(kamailio.port()); }

  // A caller that dials `callee` at kamailio, which routes it to the
  // registered Contact.
  testing_support::SippOptions callerThroughKamailio(std::string scenario,
                                                     const std::string& callee,
                                                     std::vector<std::string> extra = {}) {
    return sippPeer(std::move(scenario),
                    {{"ruri", "sip:" + callee + "@" + kamailioAddress()},
                     {"to_uri", "sip:" + callee + "@127.0.0.1"},
                     {"caller", "llamante"}},
                    kamailioAddress(), std::move(extra));
  }
  // The same caller with its audio to and from a far end's socket.
  testing_support::SippOptions callerWithAudio(std::string scenario, const std::string& callee,
                                               int rtpPort, std::vector<std::string> extra = {}) {
    testing_support::SippOptions options =
        callerThroughKamailio(std::move(scenario), callee, std::move(extra));
    options.keys["rtp_port"] = std::to_string(rtpPort);
    return options;
  }

  // The SipException a finished task failed with ("" with a test failure when it did not).
  template <typename T>
  static std::string failureOf(const platform::Task<T>& task) {
    try {
      awaitTask(task);
    } catch (const tavrin::SipException& e) {
      return e.message();
    }
    ADD_FAILURE() << "the task did not fail with a SipException";
    return "";
  }

  // First: the probe opens the bundle's liblinphone as it is built.
  ScopedEnv frameworks_{tavrin::kLinphoneEnvVar, testing_support::bundleDir() + "/lib"};
  testing_support::Kamailio kamailio{kPassword};
  engine_test::LibraryProbe probe;

 private:
  std::vector<std::unique_ptr<engine_test::EngineSandbox>> sandboxes_;
  std::vector<std::shared_ptr<tavrin::LinphoneSipEngine>> engines_;
};

}  // namespace call_test
