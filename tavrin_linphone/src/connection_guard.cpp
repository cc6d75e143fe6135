#include "tavrin_linphone/src/connection_guard.h"

#include <dirent.h>
#include <linux/filter.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdlib>

#include "platform/core/debug.h"
#include "tavrin_linphone/src/host_filter.h"

namespace tavrin {

namespace {

int localPort(int fd) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return 0;
  if (address.ss_family == AF_INET) {
    return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
  }
  if (address.ss_family == AF_INET6) {
    return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
  }
  return 0;
}

struct StreamSocket {
  int fd;
  bool listening;
  int port;
};

// This process's TCP sockets bound to one of the ports.
std::vector<StreamSocket> streamSockets(const std::vector<int>& ports) {
  std::vector<StreamSocket> found;
  if (ports.empty()) return found;
  DIR* dir = opendir("/proc/self/fd");
  if (!dir) return found;
  while (const dirent* entry = readdir(dir)) {
    char* end = nullptr;
    const long number = std::strtol(entry->d_name, &end, 10);
    if (end == entry->d_name || *end != '\0' || number == dirfd(dir)) continue;
    const int fd = static_cast<int>(number);
    int type = 0;
    socklen_t length = sizeof type;
    if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) != 0 || type != SOCK_STREAM) continue;
    int protocol = 0;
    length = sizeof protocol;
    if (getsockopt(fd, SOL_SOCKET, SO_PROTOCOL, &protocol, &length) != 0 ||
        protocol != IPPROTO_TCP) {
      continue;
    }
    const int port = localPort(fd);
    if (port == 0 || std::find(ports.begin(), ports.end(), port) == ports.end()) continue;
    int accepting = 0;
    length = sizeof accepting;
    (void)getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &accepting, &length);
    found.push_back({fd, accepting != 0, port});
  }
  closedir(dir);
  return found;
}

}  // namespace

void ConnectionGuard::watchPorts(std::vector<int> ports) {
  std::erase_if(ports, [](int p) { return p <= 0; });
  ports_ = std::move(ports);
  listening_.clear();
  for (const StreamSocket& s : streamSockets(ports_)) {
    if (s.listening) listening_.push_back(s.fd);
  }
  attachFilter();
}

void ConnectionGuard::filterInKernel(std::vector<std::uint32_t> hosts) {
  kernelHosts_ = std::move(hosts);
  attachFilter();
}

void ConnectionGuard::attachFilter() const {
  if (!kernelHosts_) return;
  // On a TCP socket the filter sees the segment from its TCP header on. A
  // stranger's segment without data (the handshake, acknowledgements, the
  // close) is kept; one with data dropped.
  const std::vector<sock_filter> stranger = {
      // X = the IP header's length; A = the segment's (total minus that).
      BPF_STMT(BPF_LDX | BPF_B | BPF_MSH, static_cast<std::uint32_t>(SKF_NET_OFF)),
      BPF_STMT(BPF_LD | BPF_H | BPF_ABS, static_cast<std::uint32_t>(SKF_NET_OFF + 2)),
      BPF_STMT(BPF_ALU | BPF_SUB | BPF_X, 0),
      BPF_STMT(BPF_MISC | BPF_TAX, 0),
      // A = the TCP header's length (its data offset, in words).
      BPF_STMT(BPF_LD | BPF_B | BPF_ABS, 12),
      BPF_STMT(BPF_ALU | BPF_RSH | BPF_K, 4),
      BPF_STMT(BPF_ALU | BPF_LSH | BPF_K, 2),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_X, 0, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, 0),
  };
  for (int fd : listening_) {
    if (!attachHostFilter(fd, *kernelHosts_, stranger)) {
      platform::debugPrint("[Tavrin SIP] No se pudo filtrar las conexiones SIP en el núcleo");
    }
  }
}

bool ConnectionGuard::connectionWaiting() const {
  if (!senderCheck_ || listening_.empty()) return false;
  std::vector<pollfd> fds;
  for (int fd : listening_) fds.push_back({fd, POLLIN, 0});
  if (poll(fds.data(), fds.size(), 0) <= 0) return false;
  return std::any_of(fds.begin(), fds.end(), [](const pollfd& p) { return p.revents != 0; });
}

int ConnectionGuard::refuseStrangers() {
  if (!senderCheck_) return 0;
  std::set<std::pair<int, std::string>> stillOpen;
  int refused = 0;
  for (const StreamSocket& s : streamSockets(ports_)) {
    if (s.listening) continue;
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    if (getpeername(s.fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0) continue;
    if (senderCheck_(peer)) continue;
    // By descriptor and peer: a number the library reused for a new
    // connection is another connection.
    std::pair<int, std::string> key{s.fd, addressText(peer)};
    stillOpen.insert(key);
    if (refused_.count(key)) continue;
    // Dissolved, not merely shut down: what the stranger already sent is
    // thrown away with the connection (after a shutdown it could still be
    // read), the stranger gets a reset, and the library's next read fails.
    sockaddr unspecified{};
    unspecified.sa_family = AF_UNSPEC;
    (void)connect(s.fd, &unspecified, sizeof unspecified);
    ++refused;
    reports_.report(peer, "una conexión", kStrangerFault);
  }
  refused_ = std::move(stillOpen);
  return refused;
}

}  // namespace tavrin
