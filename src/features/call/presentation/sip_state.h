#pragma once
// SipState: the registrations and live calls that every screen watches. An
// immutable value: the call controller replaces it whole on every event and
// every speaker change.
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tavrin_sip/src/ordered_map.h"
#include "tavrin_sip/src/registration_state.h"
#include "tavrin_sip/src/sip_call.h"

namespace tavrin {

using CallIdSet = std::set<std::string>;

// set with callId put in (on) or taken out.
inline CallIdSet withMember(CallIdSet set, const std::string& callId, bool on) {
  if (on) {
    set.insert(callId);
  } else {
    set.erase(callId);
  }
  return set;
}

struct SipState {
  // The fields copyWith may change; an absent one keeps the current value, so
  // lastEnded can be replaced but never cleared.
  struct Changes {
    std::optional<OrderedMap<RegistrationState>> registrations{};
    std::optional<OrderedMap<SipCall>> calls{};
    std::optional<SipCall> lastEnded{};
    std::optional<CallIdSet> speakerMuted{};
  };

  // Line id -> state, for every line whose last reported status is not
  // unregistered (plus the engine's own map when the controller was built).
  OrderedMap<RegistrationState> registrations{};
  // Call id -> latest snapshot of every live call, in the order the calls appeared.
  OrderedMap<SipCall> calls{};
  // The last call that ended or failed; absent until the first one does.
  std::optional<SipCall> lastEnded{};
  // The calls whose playback was muted through the controller.
  CallIdSet speakerMuted{};

  SipState copyWith(const Changes& changes) const;

  // ---- Lines ----

  // The line's state; unregistered without message when it has no entry.
  RegistrationState registrationOf(const std::string& lineId) const;
  bool isRegistered(const std::string& lineId) const;
  // The registered lines, in map order.
  std::vector<std::string> registeredIds() const;
  bool anyRegistered() const;

  // ---- Calls ----

  // The line's calls, in map order.
  std::vector<SipCall> callsOf(const std::string& lineId) const;
  // One of the line's calls is calling or ringing at the far end.
  bool isDialingOn(const std::string& lineId) const;
  bool isSpeakerMuted(const std::string& callId) const;
  // These lists are sorted by startedAt, oldest first.
  std::vector<SipCall> ringingCalls() const;  // incoming
  std::vector<SipCall> activeCalls() const;   // connected, calling, remoteRinging
  std::vector<SipCall> heldCalls() const;     // held
  // Active calls placed by the operator.
  int outgoingCount() const;
  // Held calls, plus connected calls that the operator did not place.
  int inCallCount() const;
};

}  // namespace tavrin
