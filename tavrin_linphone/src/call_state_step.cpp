#include "tavrin_linphone/src/call_state_step.h"

#include "tavrin_linphone/src/call_end.h"

namespace tavrin {

CallStep stepCall(const SipCall& current, const std::optional<std::string>& localEndReason,
                  LibraryCallState state, platform::TimePoint now,
                  const std::function<CallEndFacts()>& endFacts) {
  using S = LibraryCallState;
  const bool over = current.isOver();
  CallStep step;
  switch (state) {
    case S::incomingReceived:
    case S::pushIncomingReceived:
    case S::incomingEarlyMedia:
      step.next = current.copyWith({.state = CallState::incoming});
      break;
    case S::outgoingInit:
    case S::outgoingProgress:
      step.next = current.copyWith({.state = CallState::calling});
      break;
    case S::outgoingRinging:
    case S::outgoingEarlyMedia:
      step.next = current.copyWith({.state = CallState::remoteRinging});
      step.remoteRinging = true;
      break;
    case S::connected:
    case S::streamsRunning:
      step.reapplyMutes = true;
      [[fallthrough]];
    case S::resuming:
    case S::pausedByRemote:
    case S::updatedByRemote:
    case S::updating:
      if (!over) {
        step.next = current.copyWith(
            {.state = CallState::connected, .connectedAt = current.connectedAt.value_or(now)});
      }
      break;
    case S::paused:
      if (!over) step.next = current.copyWith({.state = CallState::held});
      break;
    case S::error:
      if (!over) {
        const CallEndFacts facts = endFacts();
        const CallEnd end = classifyCallError(localEndReason, facts.errorText, facts.message);
        step.next = current.copyWith({.state = end.state, .endedAt = now, .endReason = end.reason});
      }
      break;
    case S::end:
    case S::released:
      if (!over) {
        const CallEndFacts facts = endFacts();
        const CallEnd end = classifyCallEnd(localEndReason, current.connectedAt.has_value(),
                                            facts.protocolCode, facts.errorText);
        step.next = current.copyWith({.state = end.state, .endedAt = now, .endReason = end.reason});
      }
      step.released = state == S::released;
      break;
    case S::idle:
    case S::pausing:
    case S::referred:
    default:
      break;
  }
  return step;
}

}  // namespace tavrin
