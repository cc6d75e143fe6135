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
// The socket is the library's own: it is found among this process's open
// descriptors as the UDP socket bound to the library's UDP port, and checked
// again before anything is taken from it, since the library may replace it.
#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace tavrin {

class DatagramGuard {
 public:
  DatagramGuard() = default;
  DatagramGuard(const DatagramGuard&) = delete;
  DatagramGuard& operator=(const DatagramGuard&) = delete;

  // The library's UDP port; 0 when it has none (nothing is looked at then).
  void watchPort(int port);

  // Takes the unfit datagrams off the head of the queue. False when a flood
  // of them outlasted the look and an unfit one still waits: the library must
  // not read the socket before the next look.
  bool clearHead();

  // Whether a datagram waits on the socket (fit or not), without taking it:
  // the library reads one per iteration, so the engine iterates again while
  // one waits (EngineCoreHost::iterate). False when no socket is watched.
  bool datagramWaiting() const;

  // The watched socket's descriptor; -1 when there is none.
  int socket() const { return fd_; }

 private:
  // The descriptor of the UDP socket bound to port_ (-1 when there is none).
  int findSocket() const;
  bool isOurSocket(int fd) const;
  void report(const std::string& from, const std::string& fault);

  int port_ = 0;
  int fd_ = -1;
  std::vector<char> buffer_;
  // The diagnostic log gets at most one line a second, however many come.
  std::chrono::steady_clock::time_point lastReport_{};
  std::size_t unreported_ = 0;
};

}  // namespace tavrin
