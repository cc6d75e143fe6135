#pragma once
// SipCall: a snapshot of one call as the engine last published it. Only the
// engine makes snapshots; listeners tell calls apart by id (no operator==).
#include <array>
#include <chrono>
#include <optional>
#include <string>

#include "platform/async/clock.h"

namespace tavrin {

enum class CallDirection { incoming, outgoing };
enum class CallState { incoming, calling, remoteRinging, connected, held, ended, failed };

inline constexpr std::array<CallState, 7> kCallStates{
    CallState::incoming, CallState::calling, CallState::remoteRinging, CallState::connected,
    CallState::held,     CallState::ended,   CallState::failed};

const char* nameOf(CallDirection direction);    // "incoming"
const char* nameOf(CallState state);            // "remoteRinging"
std::string toString(CallDirection direction);  // "CallDirection.incoming"
std::string toString(CallState state);          // "CallState.remoteRinging"

// Ended and failed calls are over: their state no longer changes.
bool isOver(CallState state);

struct SipCall {
  // The fields copyWith may change; an absent one keeps the current value, so a
  // field that is set can never be cleared.
  struct Changes {
    std::optional<CallState> state{};
    std::optional<bool> muted{};
    std::optional<platform::TimePoint> connectedAt{};
    std::optional<platform::TimePoint> endedAt{};
    std::optional<std::string> endReason{};
  };

  std::string id{};         // "lp-<ms since epoch>-<counter>", unique within a run
  std::string accountId{};  // the line's SipAccount::id, or "" when no line was found
  CallDirection direction = CallDirection::incoming;
  CallState state = CallState::incoming;
  std::string remoteUri{};  // without display name; "" when the library gave none
  std::optional<std::string> remoteDisplayName{};
  bool muted = false;  // the operator's microphone
  platform::TimePoint startedAt{};
  std::optional<platform::TimePoint> connectedAt{};
  std::optional<platform::TimePoint> endedAt{};
  std::optional<std::string>
      endReason{};  // Spanish words for the end ("Colgada", "603 Decline", ...)

  // remoteUri without a leading "sip:" or "sips:" (lower case only), up to the first "@".
  std::string remoteUser() const;
  // Nothing before the call connected; else endedAt (or, while it runs, now) minus connectedAt.
  std::optional<std::chrono::microseconds> talkTime() const;
  bool isOver() const { return tavrin::isOver(state); }
  SipCall copyWith(const Changes& changes) const;
  // "SipCall(<id>, <direction name>, <state name>, <remoteUri>)".
  std::string toString() const;
};

}  // namespace tavrin
