#include "tavrin_linphone/src/host_filter.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace tavrin {

bool attachHostFilter(int fd, const std::vector<std::uint32_t>& hosts,
                      const std::vector<sock_filter>& strangerTail) {
  constexpr std::size_t kMostHosts = 250;
  constexpr std::size_t kMostJump = 255;  // a jump's offset is one byte
  sockaddr_storage bound{};
  socklen_t length = sizeof bound;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length) != 0 ||
      bound.ss_family != AF_INET) {
    return true;  // the filter reads IPv4 headers only
  }
  // The first host's jump spans the other hosts and the tail.
  if (hosts.size() > kMostHosts || hosts.size() + strangerTail.size() > kMostJump + 1) {
    (void)setsockopt(fd, SOL_SOCKET, SO_DETACH_FILTER, nullptr, 0);
    return true;
  }
  // The IP header is at SKF_NET_OFF whatever the protocol; its source
  // address at 12. Each host's jump lands on the last instruction, "keep".
  const std::size_t n = hosts.size();
  const std::size_t tail = strangerTail.size();
  std::vector<sock_filter> program;
  program.push_back(
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, static_cast<std::uint32_t>(SKF_NET_OFF + 12)));
  for (std::size_t i = 0; i < n; ++i) {
    program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, ntohl(hosts[i]),
                               static_cast<std::uint8_t>(n - 1 - i + tail), 0));
  }
  program.insert(program.end(), strangerTail.begin(), strangerTail.end());
  program.push_back(BPF_STMT(BPF_RET | BPF_K, 0xFFFFFFFF));
  sock_fprog filter{static_cast<unsigned short>(program.size()), program.data()};
  return setsockopt(fd, SOL_SOCKET, SO_ATTACH_FILTER, &filter, sizeof filter) == 0;
}

}  // namespace tavrin
