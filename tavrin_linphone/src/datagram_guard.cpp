#include "tavrin_linphone/src/datagram_guard.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "platform/core/debug.h"
#include "tavrin_linphone/src/sip_datagram_fault.h"

namespace tavrin {

namespace {

// The largest UDP payload, so that a look always sees the whole datagram.
constexpr std::size_t kLargestDatagram = 65536;
// Unfit datagrams taken in one look before the library's read is put off.
constexpr int kMostDropsPerLook = 256;
constexpr auto kReportEvery = std::chrono::seconds(1);

int boundUdpPort(int fd) {
  int type = 0;
  int protocol = 0;
  socklen_t length = sizeof type;
  if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) != 0 || type != SOCK_DGRAM) return 0;
  length = sizeof protocol;
  if (getsockopt(fd, SOL_SOCKET, SO_PROTOCOL, &protocol, &length) != 0 || protocol != IPPROTO_UDP) {
    return 0;
  }
  sockaddr_storage address{};
  length = sizeof address;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return 0;
  if (address.ss_family == AF_INET) {
    return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
  }
  if (address.ss_family == AF_INET6) {
    return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
  }
  return 0;
}

std::string addressText(const sockaddr_storage& address) {
  char host[INET6_ADDRSTRLEN] = "?";
  int port = 0;
  if (address.ss_family == AF_INET) {
    const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
    inet_ntop(AF_INET, &v4.sin_addr, host, sizeof host);
    port = ntohs(v4.sin_port);
  } else if (address.ss_family == AF_INET6) {
    const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
    inet_ntop(AF_INET6, &v6.sin6_addr, host, sizeof host);
    port = ntohs(v6.sin6_port);
  }
  return std::string(host) + ":" + std::to_string(port);
}

}  // namespace

void DatagramGuard::watchPort(int port) {
  port_ = port > 0 ? port : 0;
  fd_ = findSocket();
}

int DatagramGuard::findSocket() const {
  if (port_ == 0) return -1;
  DIR* dir = opendir("/proc/self/fd");
  if (!dir) return -1;
  int found = -1;
  while (const dirent* entry = readdir(dir)) {
    char* end = nullptr;
    const long fd = std::strtol(entry->d_name, &end, 10);
    if (end == entry->d_name || *end != '\0' || fd == dirfd(dir)) continue;
    if (isOurSocket(static_cast<int>(fd))) {
      found = static_cast<int>(fd);
      break;
    }
  }
  closedir(dir);
  return found;
}

bool DatagramGuard::isOurSocket(int fd) const {
  return fd >= 0 && port_ != 0 && boundUdpPort(fd) == port_;
}

bool DatagramGuard::clearHead() {
  if (fd_ < 0) return true;
  if (buffer_.empty()) buffer_.resize(kLargestDatagram);
  bool lookedAgain = false;
  // Finds the socket again, once per look, when the descriptor no longer is it.
  auto refind = [&] {
    if (lookedAgain) return false;
    lookedAgain = true;
    fd_ = findSocket();
    return fd_ >= 0;
  };
  for (int dropped = 0; dropped < kMostDropsPerLook;) {
    sockaddr_storage from{};
    socklen_t fromLength = sizeof from;
    const ssize_t size =
        recvfrom(fd_, buffer_.data(), buffer_.size(), MSG_PEEK | MSG_DONTWAIT | MSG_TRUNC,
                 reinterpret_cast<sockaddr*>(&from), &fromLength);
    if (size < 0) {
      if ((errno == EBADF || errno == ENOTSOCK) && refind()) continue;
      return true;  // nothing waits
    }
    const std::optional<std::string> fault = sipDatagramFault(
        std::string_view(buffer_.data(), std::min(static_cast<std::size_t>(size), buffer_.size())));
    if (!fault) return true;
    // Nothing is taken from a descriptor that is no longer the library's socket.
    if (!isOurSocket(fd_)) {
      if (refind()) continue;
      return true;
    }
    (void)recv(fd_, buffer_.data(), buffer_.size(), MSG_DONTWAIT);
    ++dropped;
    report(addressText(from), *fault);
  }
  return false;
}

bool DatagramGuard::datagramWaiting() const {
  if (fd_ < 0) return false;
  char byte = 0;
  return recv(fd_, &byte, 1, MSG_PEEK | MSG_DONTWAIT) >= 0;
}

void DatagramGuard::report(const std::string& from, const std::string& fault) {
  ++unreported_;
  const auto now = std::chrono::steady_clock::now();
  if (lastReport_ != std::chrono::steady_clock::time_point{} && now - lastReport_ < kReportEvery) {
    return;
  }
  std::string line = "[Tavrin SIP] Se descartó un datagrama de " + from + ": " + fault;
  if (unreported_ > 1) {
    line += " (y otros " + std::to_string(unreported_ - 1) + " desde el aviso anterior)";
  }
  platform::debugPrint(line);
  lastReport_ = now;
  unreported_ = 0;
}

}  // namespace tavrin
