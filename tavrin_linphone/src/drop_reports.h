#pragma once
// DropReports: the diagnostic log's account of the traffic the engine's
// guards take away: at most one line a second per sending host, however much
// comes, with the count of what was taken since that host's last line.
#include <sys/socket.h>

#include <chrono>
#include <cstddef>
#include <string>
#include <unordered_map>

namespace tavrin {

// "127.0.0.1:5060" (a sender's address and port).
std::string addressText(const sockaddr_storage& address);
// "127.0.0.1" (the host alone).
std::string hostText(const sockaddr_storage& address);

// Why the guards take away what comes from a host that is no line's central.
inline constexpr const char kStrangerFault[] = "no viene de la central de ninguna línea";

class DropReports {
 public:
  // One thing taken from `from`: `what` names it as the line's subject ("un
  // datagrama", "una conexión"), `why` says why. The line is "[Tavrin SIP]
  // Se descartó " + what + " de " + address + ": " + why, followed by the
  // count of those taken since the last line, when there were any.
  void report(const sockaddr_storage& from, const std::string& what, const std::string& why);

 private:
  struct Sender {
    std::chrono::steady_clock::time_point last{};
    std::size_t unreported = 0;
  };
  std::unordered_map<std::string, Sender> senders_;
};

}  // namespace tavrin
