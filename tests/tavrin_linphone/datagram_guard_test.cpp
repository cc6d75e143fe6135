// The datagram guard on real UDP sockets on 127.0.0.1: a socket of the test's
// stands in for the library's, a second one for the peer that sends to it.
#include "tavrin_linphone/src/datagram_guard.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/debug.h"
#include "tests/support/debug_lines.h"

using tavrin::DatagramGuard;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

const std::string kWhole =
    "OPTIONS sip:alice@127.0.0.1 SIP/2.0\r\nCall-ID: 1\r\nContent-Length: 0\r\n\r\n";
const std::string kTooLong =
    "OPTIONS sip:alice@127.0.0.1 SIP/2.0\r\nCall-ID: 2\r\nContent-Length: 900\r\n\r\ncorto";

const std::string kResponse =
    "SIP/2.0 200 OK\r\nCall-ID: 3\r\nCSeq: 1 OPTIONS\r\nContent-Length: 0\r\n\r\n";

class UdpSocket {
 public:
  // On 127.0.0.1, or another host of the loopback range.
  explicit UdpSocket(std::uint32_t host = INADDR_LOOPBACK) : fd_(::socket(AF_INET, SOCK_DGRAM, 0)) {
    sockaddr_in at = loopback(0);
    at.sin_addr.s_addr = htonl(host);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&at), sizeof at);
  }
  ~UdpSocket() { close(); }
  UdpSocket(const UdpSocket&) = delete;
  UdpSocket& operator=(const UdpSocket&) = delete;

  int fd() const { return fd_; }
  int port() const {
    sockaddr_in at{};
    socklen_t length = sizeof at;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&at), &length);
    return ntohs(at.sin_port);
  }
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  void sendTo(const UdpSocket& to, const std::string& datagram) const {
    sockaddr_in at = loopback(to.port());
    ::sendto(fd_, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&at), sizeof at);
  }
  // Everything waiting, in order, as the library would read it.
  std::vector<std::string> readAll() const {
    std::vector<std::string> out;
    char buffer[2048];
    for (;;) {
      const ssize_t n = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
      if (n < 0) return out;
      out.emplace_back(buffer, static_cast<std::size_t>(n));
    }
  }

 private:
  static sockaddr_in loopback(int port) {
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(static_cast<std::uint16_t>(port));
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return at;
  }
  int fd_;
};

}  // namespace

TEST(DatagramGuard, TakesTheUnfitDatagramsAtTheHeadAndLeavesTheRestInOrder) {
  UdpSocket library;
  UdpSocket peer;
  DatagramGuard guard;
  guard.watchPort(library.port());
  testing_support::DebugLines debug;

  // Two unfit ones ahead of a whole message, and an unfit one behind it: the
  // library reads one datagram per look, so the one behind waits for the next.
  peer.sendTo(library, kTooLong);
  peer.sendTo(library, "");
  peer.sendTo(library, kWhole);
  peer.sendTo(library, kTooLong);
  EXPECT_TRUE(guard.clearHead());
  char first[2048];
  const ssize_t n = ::recv(library.fd(), first, sizeof first, MSG_DONTWAIT);
  EXPECT_EQ(std::string(first, static_cast<std::size_t>(n > 0 ? n : 0)), kWhole);

  EXPECT_TRUE(guard.clearHead());
  EXPECT_THAT(library.readAll(), IsEmpty());
  // One line for the burst, naming the sender and the first fault.
  ASSERT_EQ(debug.lines.size(), 1u);
  EXPECT_THAT(debug.lines[0],
              HasSubstr("[Tavrin SIP] Se descartó un datagrama de 127.0.0.1:" +
                        std::to_string(peer.port()) + ": declara 900 bytes de cuerpo y trae 5"));

  // Whole messages and keep-alives are left alone.
  peer.sendTo(library, "\r\n\r\n");
  peer.sendTo(library, kWhole);
  EXPECT_TRUE(guard.clearHead());
  EXPECT_THAT(library.readAll(), ElementsAre("\r\n\r\n", kWhole));
}

TEST(DatagramGuard, TakesNothingFromASocketThatIsNoLongerBoundToTheWatchedPort) {
  auto library = std::make_unique<UdpSocket>();
  UdpSocket peer;
  DatagramGuard guard;
  guard.watchPort(library->port());

  // The library's socket goes away and its descriptor number comes back as
  // another UDP socket, on another port.
  const int number = library->fd();
  library->close();
  UdpSocket other;
  ASSERT_EQ(other.fd(), number);
  peer.sendTo(other, kTooLong);
  EXPECT_TRUE(guard.clearHead());
  EXPECT_THAT(other.readAll(), ElementsAre(kTooLong));
}

TEST(DatagramGuard, AFloodThatOutlastsOneLookKeepsTheLibraryFromReading) {
  UdpSocket library;
  UdpSocket peer;
  int size = 1 << 20;
  ::setsockopt(library.fd(), SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
  DatagramGuard guard;
  guard.watchPort(library.port());
  testing_support::DebugLines debug;

  for (int i = 0; i < 300; ++i) peer.sendTo(library, "");
  peer.sendTo(library, kWhole);
  EXPECT_FALSE(guard.clearHead());
  EXPECT_TRUE(guard.clearHead());
  EXPECT_THAT(library.readAll(), ElementsAre(kWhole));
  EXPECT_EQ(debug.lines.size(), 1u);
}

TEST(DatagramGuard, SaysWhetherADatagramWaitsWithoutTakingIt) {
  UdpSocket library;
  UdpSocket peer;
  DatagramGuard guard;
  EXPECT_FALSE(guard.datagramWaiting()) << "no socket watched";
  guard.watchPort(library.port());
  EXPECT_FALSE(guard.datagramWaiting());
  peer.sendTo(library, kWhole);
  peer.sendTo(library, kTooLong);
  EXPECT_TRUE(guard.datagramWaiting());
  EXPECT_TRUE(guard.datagramWaiting()) << "a look takes nothing";
  EXPECT_THAT(library.readAll(), ElementsAre(kWhole, kTooLong));
  EXPECT_FALSE(guard.datagramWaiting());
}

TEST(DatagramGuard, TakesAStrangersRequestsAndKeepAlivesButLeavesItsResponsesAndThePbxsRequests) {
  UdpSocket library;
  UdpSocket pbx;
  UdpSocket stranger(0x7f000002);  // 127.0.0.2
  DatagramGuard guard;
  guard.watchPort(library.port());
  guard.takeRequestsFrom([](const sockaddr_storage& from) {
    return reinterpret_cast<const sockaddr_in&>(from).sin_addr.s_addr == htonl(INADDR_LOOPBACK);
  });
  testing_support::DebugLines debug;

  stranger.sendTo(library, kWhole);
  stranger.sendTo(library, "\r\n\r\n");
  stranger.sendTo(library, kResponse);
  pbx.sendTo(library, kWhole);
  stranger.sendTo(library, kWhole);
  // As the library reads: one datagram after each look.
  std::vector<std::string> read;
  char buffer[2048];
  for (int i = 0; i < 4; ++i) {
    EXPECT_TRUE(guard.clearHead());
    const ssize_t n = ::recv(library.fd(), buffer, sizeof buffer, MSG_DONTWAIT);
    if (n >= 0) read.emplace_back(buffer, static_cast<std::size_t>(n));
  }
  EXPECT_THAT(read, ElementsAre(kResponse, kWhole));
  // One line for the stranger's three, naming it and why.
  ASSERT_EQ(debug.lines.size(), 1u);
  EXPECT_THAT(debug.lines[0], HasSubstr("[Tavrin SIP] Se descartó un datagrama de 127.0.0.2:" +
                                        std::to_string(stranger.port()) +
                                        ": no viene de la central de ninguna línea"));

  // A sender that is not let in now sends nothing the library reads.
  guard.takeRequestsFrom([](const sockaddr_storage&) { return false; });
  pbx.sendTo(library, kWhole);
  EXPECT_TRUE(guard.clearHead());
  EXPECT_THAT(library.readAll(), IsEmpty());
  EXPECT_EQ(debug.lines.size(), 2u) << "another sender gets its own line";
}

// What lands after the guard's look reaches the library as the kernel filter
// left it: a stranger's request empty, its response and the PBX's request whole.
TEST(DatagramGuard, TheKernelEmptiesAStrangersRequestsAsTheyLand) {
  UdpSocket library;
  UdpSocket pbx;
  UdpSocket stranger(0x7f000002);  // 127.0.0.2
  DatagramGuard guard;
  guard.watchPort(library.port());
  guard.filterInKernel({htonl(INADDR_LOOPBACK)});

  stranger.sendTo(library, kWhole);
  stranger.sendTo(library, kResponse);
  pbx.sendTo(library, kWhole);
  pbx.sendTo(library, "\r\n");
  stranger.sendTo(library, "ab");
  EXPECT_THAT(library.readAll(), ElementsAre("", kResponse, kWhole, "\r\n"));

  // The PBX's host set again: without it, its requests are emptied too.
  guard.filterInKernel({});
  pbx.sendTo(library, kWhole);
  pbx.sendTo(library, kResponse);
  EXPECT_THAT(library.readAll(), ElementsAre("", kResponse));
}
