#pragma once
// A socket filter in the kernel that keeps what the PBXs' hosts send and
// hands everything else to a tail of instructions, which decides what of a
// stranger's packet stays. Shared by the datagram and the connection guards.
#include <linux/filter.h>

#include <cstdint>
#include <vector>

namespace tavrin {

// Attaches to fd (an IPv4 socket; any other is left as it is): a packet whose
// source address is one of hosts (network order) is kept whole; for any
// other the tail runs, at whose end (one past its last instruction) the
// packet is kept whole too. With more hosts than one filter can jump over,
// the socket's filter is taken off instead. False when the kernel refused it.
bool attachHostFilter(int fd, const std::vector<std::uint32_t>& hosts,
                      const std::vector<sock_filter>& strangerTail);

}  // namespace tavrin
