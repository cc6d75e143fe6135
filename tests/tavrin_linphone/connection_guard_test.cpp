// The connection guard on real TCP sockets: a listening socket of the test's
// stands in for the library's, connections to it come from 127.0.0.1 (the
// PBX) and 127.0.0.2 (a stranger).
#include "tavrin_linphone/src/connection_guard.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "platform/core/debug.h"
#include "tests/support/debug_lines.h"

using tavrin::ConnectionGuard;
using ::testing::HasSubstr;

namespace {

sockaddr_in at(std::uint32_t host, int port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  a.sin_addr.s_addr = htonl(host);
  return a;
}

struct Fd {
  int fd;
  explicit Fd(int f) : fd(f) {}
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
};

int portOf(int fd) {
  sockaddr_in a{};
  socklen_t length = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length);
  return ntohs(a.sin_port);
}

int connectFrom(std::uint32_t host, int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in self = at(host, 0);
  ::bind(fd, reinterpret_cast<sockaddr*>(&self), sizeof self);
  sockaddr_in to = at(INADDR_LOOPBACK, port);
  EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
  return fd;
}

// Whether the other end closed the connection (waiting a little for it).
bool closedByTheOtherEnd(int fd) {
  pollfd p{fd, POLLIN, 0};
  if (::poll(&p, 1, 500) <= 0) return false;
  char byte;
  return ::recv(fd, &byte, 1, MSG_DONTWAIT) <= 0;
}

}  // namespace

TEST(ConnectionGuard, DissolvesAStrangersAcceptedConnectionWithWhatItSentAndLeavesThePbxs) {
  Fd listening(::socket(AF_INET, SOCK_STREAM, 0));
  sockaddr_in self = at(INADDR_LOOPBACK, 0);
  ASSERT_EQ(::bind(listening.fd, reinterpret_cast<sockaddr*>(&self), sizeof self), 0);
  ASSERT_EQ(::listen(listening.fd, 8), 0);
  const int port = portOf(listening.fd);

  ConnectionGuard guard;
  guard.watchPorts({port, 0});
  guard.takeConnectionsFrom([](const sockaddr_storage& from) {
    return reinterpret_cast<const sockaddr_in&>(from).sin_addr.s_addr == htonl(INADDR_LOOPBACK);
  });
  testing_support::DebugLines debug;
  EXPECT_FALSE(guard.connectionWaiting());

  Fd pbx(connectFrom(INADDR_LOOPBACK, port));
  Fd stranger(connectFrom(0x7f000002, port));
  (void)::send(stranger.fd, "INVITE", 6, 0);
  (void)::send(pbx.fd, "INVITE", 6, 0);
  EXPECT_TRUE(guard.connectionWaiting());
  // As the library does inside an iteration.
  Fd pbxAccepted(::accept(listening.fd, nullptr, nullptr));
  Fd strangerAccepted(::accept(listening.fd, nullptr, nullptr));
  EXPECT_FALSE(guard.connectionWaiting());

  EXPECT_EQ(guard.refuseStrangers(), 1);
  EXPECT_TRUE(closedByTheOtherEnd(stranger.fd));
  EXPECT_FALSE(closedByTheOtherEnd(pbx.fd));
  // What the stranger sent is gone with it; the PBX's waits to be read.
  char buffer[16];
  EXPECT_LE(::recv(strangerAccepted.fd, buffer, sizeof buffer, MSG_DONTWAIT), 0);
  EXPECT_EQ(::recv(pbxAccepted.fd, buffer, sizeof buffer, MSG_DONTWAIT), 6);
  ASSERT_EQ(debug.lines.size(), 1u);
  EXPECT_THAT(debug.lines[0], HasSubstr("[Tavrin SIP] Se descartó una conexión de 127.0.0.2:"));
  EXPECT_THAT(debug.lines[0], HasSubstr("no viene de la central de ninguna línea"));
  // Still open on the library's side until it tries to read: not again.
  EXPECT_EQ(guard.refuseStrangers(), 0);
}

// A stranger's connection accepted before the guard's round carries nothing
// to the library: the kernel drops its data, and the PBX's comes whole.
TEST(ConnectionGuard, TheKernelDropsWhatAStrangerSendsOnAConnectionNotYetDissolved) {
  Fd listening(::socket(AF_INET, SOCK_STREAM, 0));
  sockaddr_in self = at(INADDR_LOOPBACK, 0);
  ASSERT_EQ(::bind(listening.fd, reinterpret_cast<sockaddr*>(&self), sizeof self), 0);
  ASSERT_EQ(::listen(listening.fd, 8), 0);
  const int port = portOf(listening.fd);
  ConnectionGuard guard;
  guard.watchPorts({port});
  guard.filterInKernel({htonl(INADDR_LOOPBACK)});

  Fd pbx(connectFrom(INADDR_LOOPBACK, port));
  Fd stranger(connectFrom(0x7f000002, port));
  Fd first(::accept(listening.fd, nullptr, nullptr));
  Fd second(::accept(listening.fd, nullptr, nullptr));
  (void)::send(stranger.fd, "INVITE", 6, 0);
  (void)::send(pbx.fd, "OPTIONS", 7, 0);
  ::usleep(200000);
  char buffer[16];
  const ssize_t a = ::recv(first.fd, buffer, sizeof buffer, MSG_DONTWAIT);
  const ssize_t b = ::recv(second.fd, buffer, sizeof buffer, MSG_DONTWAIT);
  // Accepted in the order they connected: the PBX's first.
  EXPECT_EQ(a, 7);
  EXPECT_LT(b, 0) << "the stranger's data reached the listening side";
}
