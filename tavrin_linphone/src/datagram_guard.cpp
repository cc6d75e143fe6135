#include "tavrin_linphone/src/datagram_guard.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <linux/filter.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "platform/core/debug.h"
#include "tavrin_linphone/src/host_filter.h"
#include "tavrin_linphone/src/sip_datagram_fault.h"

namespace tavrin {

namespace {

// The largest UDP payload, so that a look always sees the whole datagram.
constexpr std::size_t kLargestDatagram = 65536;
// Unfit datagrams taken in one look before the library's read is put off.
constexpr int kMostDropsPerLook = 256;

// A SIP response starts with its status line; anything else is a request, a
// keep-alive or noise.
bool isResponse(std::string_view datagram) { return datagram.starts_with("SIP/2.0 "); }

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

}  // namespace

void DatagramGuard::watchPort(int port) {
  port_ = port > 0 ? port : 0;
  fd_ = findSocket();
  attachFilter();
}

void DatagramGuard::filterInKernel(std::vector<std::uint32_t> hosts) {
  kernelHosts_ = std::move(hosts);
  attachFilter();
}

void DatagramGuard::attachFilter() const {
  if (fd_ < 0 || !kernelHosts_) return;
  // On a UDP socket the filter sees the datagram from its UDP header on (the
  // payload starts at 8). Its result is how many bytes to keep: a stranger's
  // response whole, anything else the UDP header alone (an empty datagram).
  // A payload too short to read 4 bytes of is dropped.
  const std::vector<sock_filter> stranger = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, 8),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 0x5349502F /* "SIP/" */, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, 8),
  };
  if (!attachHostFilter(fd_, *kernelHosts_, stranger)) {
    platform::debugPrint("[Tavrin SIP] No se pudo filtrar el socket SIP en el núcleo");
  }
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
  headSize_ = 0;
  if (fd_ < 0) return true;
  if (buffer_.empty()) buffer_.resize(kLargestDatagram);
  bool lookedAgain = false;
  // Finds the socket again, once per look, when the descriptor no longer is it.
  auto refind = [&] {
    if (lookedAgain) return false;
    lookedAgain = true;
    fd_ = findSocket();
    attachFilter();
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
    const std::string_view datagram(buffer_.data(),
                                    std::min(static_cast<std::size_t>(size), buffer_.size()));
    std::optional<std::string> fault;
    if (senderCheck_ && !isResponse(datagram) && !senderCheck_(from)) {
      // Not looked into: a stranger's datagram costs one look and one read.
      fault = kStrangerFault;
    } else {
      fault = sipDatagramFault(datagram);
    }
    if (!fault) {
      headSize_ = datagram.size();
      return true;
    }
    // Nothing is taken from a descriptor that is no longer the library's socket.
    if (!isOurSocket(fd_)) {
      if (refind()) continue;
      return true;
    }
    (void)recv(fd_, buffer_.data(), buffer_.size(), MSG_DONTWAIT);
    ++dropped;
    reports_.report(from, "un datagrama", *fault);
  }
  return false;
}

bool DatagramGuard::datagramWaiting() const {
  if (fd_ < 0) return false;
  char byte = 0;
  return recv(fd_, &byte, 1, MSG_PEEK | MSG_DONTWAIT) >= 0;
}

}  // namespace tavrin
