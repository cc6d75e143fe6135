#pragma once
// Keeps datagrams that cannot be a SIP message (sip_datagram_fault.h) off the
// SIP library's UDP socket, so that one of them cannot deafen the engine to
// the address it came from.
//
// The library reads its sockets only inside linphone_core_iterate, which the
// engine drives, and then at most one datagram per socket per iteration. So
// the engine calls clearHead() right before every iteration: it looks at the
// datagram waiting at the head of the socket's queue without taking it, and
// takes it away when it is unfit, until the head is a datagram the library may
// read or the queue is empty. A datagram that lands in the microseconds
// between that look and the library's read is not looked at.
//
// The guard also keeps strangers off the socket: when it is told which
// senders it may take requests from, every datagram that is not a response
// (a request, a keep-alive, anything else) from any other host is taken away
// unread. Responses pass to the library, which drops those that answer
// nothing it sent.
//
// Whatever it takes is logged as drop_reports.h says.
//
// (and the kernel keeps a stranger's request from reaching the library in
// the moment between a look and the library's read, see filterInKernel).
//
// The socket is the library's own: it is found among this process's open
// descriptors as the UDP socket bound to the library's UDP port, and checked
// again before anything is taken from it, since the library may replace it.
#include <sys/socket.h>

#include <chrono>
#include <cstdint>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tavrin_linphone/src/drop_reports.h"

namespace tavrin {

class DatagramGuard {
 public:
  DatagramGuard() = default;
  DatagramGuard(const DatagramGuard&) = delete;
  DatagramGuard& operator=(const DatagramGuard&) = delete;

  // Whether a host may send requests (the port is not looked at).
  using SenderCheck = std::function<bool(const sockaddr_storage& from)>;

  // The library's UDP port; 0 when it has none (nothing is looked at then).
  void watchPort(int port);
  // From now on, requests only from the senders this lets in; without one
  // (the default) every sender may send them.
  void takeRequestsFrom(SenderCheck check) { senderCheck_ = std::move(check); }
  // The same senders, for the kernel: a filter on the socket empties every
  // datagram that is not a response and comes from none of these IPv4 hosts
  // (network order) as it lands, so that one landing between the guard's look
  // and the library's read reaches the library as an empty datagram, which it
  // cannot take for a request. The guard's look still takes and reports it.
  // Kept for a socket found later; more than 250 hosts leave the kernel out.
  void filterInKernel(std::vector<std::uint32_t> hosts);

  // Takes the unfit datagrams off the head of the queue. False when a flood
  // of them outlasted the look and an unfit one still waits: the library must
  // not read the socket before the next look.
  bool clearHead();

  // Whether a datagram waits on the socket (fit or not), without taking it:
  // the library reads one per iteration, so the engine iterates again while
  // one waits (EngineCoreHost::iterate). False when no socket is watched.
  bool datagramWaiting() const;

  // The datagram the library reads next, as the last clearHead() left it
  // (empty when none waited); valid until the next clearHead().
  std::string_view head() const { return {buffer_.data(), headSize_}; }

  // The watched socket's descriptor; -1 when there is none.
  int socket() const { return fd_; }

 private:
  // The descriptor of the UDP socket bound to port_ (-1 when there is none).
  int findSocket() const;
  // Puts the kernel filter of filterInKernel on the socket, when there is one.
  void attachFilter() const;
  bool isOurSocket(int fd) const;

  int port_ = 0;
  int fd_ = -1;
  SenderCheck senderCheck_;
  std::optional<std::vector<std::uint32_t>> kernelHosts_;
  std::vector<char> buffer_;
  std::size_t headSize_ = 0;
  DropReports reports_;
};

}  // namespace tavrin
