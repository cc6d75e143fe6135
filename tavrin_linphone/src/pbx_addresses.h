#pragma once
// PbxAddresses: the host addresses the engine takes SIP requests from, the
// PBXs of its lines. A line's PBX is whatever its central's domain names (and
// its WebSocket address, where it has one): every IPv4 address the name
// resolves to, and those of the name's SIP service records, looked up the way
// the library looks the registrar up (the system's host file and DNS; IPv6 is
// off in the engine). Addresses are compared without the port: a PBX may send
// its calls from another port than the one it registers on.
//
// A name is looked up again each time it is given (every register, every
// refresh the registrar answers), so a central whose address changes is
// followed; an address given as digits needs no look-up. A look-up that fails
// leaves the line's addresses as they were.
//
// UI thread only. Look-ups still running when the object goes are cancelled
// and their results dropped.
#include <sys/socket.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/async/task.h"
#include "tavrin_sip/src/sip_account.h"

namespace tavrin {

class PbxAddresses {
 public:
  PbxAddresses();
  ~PbxAddresses();
  PbxAddresses(const PbxAddresses&) = delete;
  PbxAddresses& operator=(const PbxAddresses&) = delete;

  // The host names and addresses a line's PBX is given by: its domain, and the
  // host of its WebSocket address when it has one.
  static std::vector<std::string> hostsOf(const SipAccount& account);

  // Looks the line's hosts up and makes what they resolve to the line's
  // addresses. Completes once the addresses are in, or after waitMs when the
  // names take longer (the look-up then still lands when it ends); never fails.
  // A newer resolve or forget of the line makes an older look-up's result void.
  platform::Task<void> resolve(std::string lineId, SipAccount account, int waitMs);
  // The line takes requests no more.
  void forget(const std::string& lineId);

  // Called after every change of the addresses.
  void onChange(std::function<void()> changed) { changed_ = std::move(changed); }
  // Every line's IPv4 addresses, network order, each once.
  std::vector<std::uint32_t> allIPv4() const;

  // Whether the sender's host is one of some line's PBX.
  bool trusts(const sockaddr_storage& from) const;
  // The line's addresses in text form ("127.0.0.1"), sorted.
  std::vector<std::string> addressesOf(const std::string& lineId) const;

 private:
  struct Lookups;
  struct LineAddresses {
    unsigned generation = 0;
    // From the names' addresses, and from their service records' targets.
    std::set<std::string> direct;
    std::set<std::string> services;
  };
  void land(const std::string& lineId, unsigned generation, bool fromServices,
            std::set<std::string> found);

  std::map<std::string, LineAddresses> lines_;
  std::function<void()> changed_;
  unsigned nextGeneration_ = 0;
  // Shared with the look-ups in flight, which find it empty once we are gone.
  std::shared_ptr<Lookups> lookups_;
};

}  // namespace tavrin
