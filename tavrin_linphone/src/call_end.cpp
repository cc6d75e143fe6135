#include "tavrin_linphone/src/call_end.h"

namespace tavrin {

CallEnd classifyCallEnd(const std::optional<std::string>& localEndReason, bool connected,
                        int protocolCode, const std::optional<std::string>& errorText) {
  if (localEndReason) return {CallState::ended, *localEndReason};
  if (connected) return {CallState::ended, "Colgó el otro lado"};
  const CallState state = protocolCode < 300 ? CallState::ended : CallState::failed;
  return {state, errorText.value_or("Cancelada")};
}

CallEnd classifyCallError(const std::optional<std::string>& localEndReason,
                          const std::optional<std::string>& errorText,
                          const std::optional<std::string>& message) {
  if (localEndReason) return {CallState::ended, *localEndReason};
  if (errorText) return {CallState::failed, *errorText};
  // An empty message words nothing.
  if (message && !message->empty()) return {CallState::failed, *message};
  return {CallState::failed, "Error"};
}

}  // namespace tavrin
