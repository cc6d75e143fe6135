#include "tavrin_sip/src/sip_call.h"

namespace tavrin {

const char* nameOf(CallDirection direction) {
  return direction == CallDirection::incoming ? "incoming" : "outgoing";
}

const char* nameOf(CallState state) {
  switch (state) {
    case CallState::incoming:
      return "incoming";
    case CallState::calling:
      return "calling";
    case CallState::remoteRinging:
      return "remoteRinging";
    case CallState::connected:
      return "connected";
    case CallState::held:
      return "held";
    case CallState::ended:
      return "ended";
    case CallState::failed:
      return "failed";
  }
  return "failed";
}

std::string toString(CallDirection direction) {
  return std::string("CallDirection.") + nameOf(direction);
}

std::string toString(CallState state) {
  return std::string("CallState.") + nameOf(state);
}

bool isOver(CallState state) {
  return state == CallState::ended || state == CallState::failed;
}

std::string SipCall::remoteUser() const {
  std::string_view rest = remoteUri;
  if (rest.starts_with("sip:")) {
    rest.remove_prefix(4);
  } else if (rest.starts_with("sips:")) {
    rest.remove_prefix(5);
  }
  return std::string(rest.substr(0, rest.find('@')));
}

std::optional<std::chrono::microseconds> SipCall::talkTime() const {
  if (!connectedAt) return std::nullopt;
  const platform::TimePoint end = endedAt ? *endedAt : platform::now();
  return std::chrono::duration_cast<std::chrono::microseconds>(end - *connectedAt);
}

SipCall SipCall::copyWith(const Changes& changes) const {
  SipCall next = *this;
  if (changes.state) next.state = *changes.state;
  if (changes.muted) next.muted = *changes.muted;
  if (changes.connectedAt) next.connectedAt = changes.connectedAt;
  if (changes.endedAt) next.endedAt = changes.endedAt;
  if (changes.endReason) next.endReason = changes.endReason;
  return next;
}

std::string SipCall::toString() const {
  return "SipCall(" + id + ", " + nameOf(direction) + ", " + nameOf(state) + ", " + remoteUri + ")";
}

}  // namespace tavrin
