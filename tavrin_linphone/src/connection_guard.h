#pragma once
// Keeps strangers' TCP and TLS connections from the SIP library: a
// connection that a host other than the lines' PBXs opens to the library's
// listening port is shut down before the library reads from it, so nothing
// it sends is parsed, rings or reaches the history.
//
// The library accepts connections, and reads them, only inside
// linphone_core_iterate, and a connection it accepts there is first read in
// a later iteration. So the engine asks connectionWaiting() right before an
// iteration and, when one was waiting, calls refuseStrangers() right after
// it: the new connection is found among this process's open descriptors (a
// stream socket on the listening port, connected to a peer) and, when the
// peer is a stranger, dissolved with what it already received (a connect to
// no address, which resets it). The library's next read of it fails and it
// closes it as any broken connection; the descriptor stays the library's, so
// it is never closed under it.
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tavrin_linphone/src/datagram_guard.h"
#include "tavrin_linphone/src/drop_reports.h"

namespace tavrin {

class ConnectionGuard {
 public:
  ConnectionGuard() = default;
  ConnectionGuard(const ConnectionGuard&) = delete;
  ConnectionGuard& operator=(const ConnectionGuard&) = delete;

  // The library's TCP and TLS listening ports (0 for one it does not use).
  void watchPorts(std::vector<int> ports);
  // Which hosts may open connections; without one, every host may.
  void takeConnectionsFrom(DatagramGuard::SenderCheck check) { senderCheck_ = std::move(check); }

  // The same hosts, for the kernel: a filter on the listening sockets, which
  // the connections accepted from them inherit, drops every segment that
  // carries data from any other IPv4 host (network order), so that nothing a
  // stranger sends reaches the library, also on a connection accepted in the
  // moment after a look, before refuseStrangers dissolves it. Connections
  // accepted earlier keep the hosts of their time. More than 250 hosts leave
  // the kernel out.
  void filterInKernel(std::vector<std::uint32_t> hosts);

  // Whether a connection waits on a listening socket to be accepted.
  bool connectionWaiting() const;
  // Dissolves every accepted connection on the listening ports whose peer
  // is no PBX. Returns how many it dissolved now.
  int refuseStrangers();

 private:
  std::vector<int> ports_;
  std::vector<int> listening_;  // their listening descriptors
  std::optional<std::vector<std::uint32_t>> kernelHosts_;
  void attachFilter() const;
  DatagramGuard::SenderCheck senderCheck_;
  // The connections already dissolved (descriptor and peer), while open.
  std::set<std::pair<int, std::string>> refused_;
  DropReports reports_;
};

}  // namespace tavrin
