#include "tavrin_linphone/src/drop_reports.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include "platform/core/debug.h"

namespace tavrin {

namespace {

constexpr auto kReportEvery = std::chrono::seconds(1);
// Senders remembered; past it, those quiet for a second are forgotten.
constexpr std::size_t kMostSenders = 1024;

int portOf(const sockaddr_storage& address) {
  if (address.ss_family == AF_INET) {
    return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
  }
  if (address.ss_family == AF_INET6) {
    return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
  }
  return 0;
}

}  // namespace

std::string hostText(const sockaddr_storage& address) {
  char host[INET6_ADDRSTRLEN] = "?";
  if (address.ss_family == AF_INET) {
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(address).sin_addr, host, sizeof host);
  } else if (address.ss_family == AF_INET6) {
    inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(address).sin6_addr, host,
              sizeof host);
  }
  return host;
}

std::string addressText(const sockaddr_storage& address) {
  return hostText(address) + ":" + std::to_string(portOf(address));
}

void DropReports::report(const sockaddr_storage& from, const std::string& what,
                         const std::string& why) {
  const auto now = std::chrono::steady_clock::now();
  const std::string host = hostText(from);
  auto it = senders_.find(host);
  if (it == senders_.end()) {
    if (senders_.size() >= kMostSenders) {
      std::erase_if(senders_,
                    [&](const auto& entry) { return now - entry.second.last >= kReportEvery; });
    }
    it = senders_.emplace(host, Sender{}).first;
  }
  Sender& sender = it->second;
  ++sender.unreported;
  if (sender.last != std::chrono::steady_clock::time_point{} && now - sender.last < kReportEvery) {
    return;
  }
  std::string line = "[Tavrin SIP] Se descartó " + what + " de " + addressText(from) + ": " + why;
  if (sender.unreported > 1) {
    line += " (y otros " + std::to_string(sender.unreported - 1) + " desde el aviso anterior)";
  }
  platform::debugPrint(line);
  sender.last = now;
  sender.unreported = 0;
}

}  // namespace tavrin
