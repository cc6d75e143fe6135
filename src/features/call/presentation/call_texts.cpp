#include "src/features/call/presentation/call_texts.h"

#include <cstdio>

namespace tavrin {

std::string formatDuration(std::optional<std::chrono::microseconds> duration) {
  if (!duration || duration->count() < 0) return "00:00";
  const long long total = std::chrono::duration_cast<std::chrono::seconds>(*duration).count();
  const long long hours = total / 3600;
  const long long minutes = total / 60 % 60;
  const long long seconds = total % 60;
  char text[48];
  if (hours > 0) {
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", hours, minutes, seconds);
  } else {
    std::snprintf(text, sizeof text, "%02lld:%02lld", minutes, seconds);
  }
  return text;
}

std::string callStateLabel(const SipCall& call) {
  switch (call.state) {
    case CallState::incoming:
      return "Sonando";
    case CallState::calling:
      return "Llamando\u2026";
    case CallState::remoteRinging:
      return "Sonando del otro lado\u2026";
    case CallState::held:
      return "En espera \u00b7 " + formatDuration(call.talkTime());
    case CallState::connected:
      return formatDuration(call.talkTime());
    case CallState::ended:
    case CallState::failed:
      break;
  }
  return call.endReason ? *call.endReason : "Finalizada";
}

}  // namespace tavrin
