#include "src/features/call/presentation/sip_state.h"

#include <algorithm>
#include <functional>

namespace tavrin {

namespace {

std::vector<SipCall> oldestFirst(const OrderedMap<SipCall>& calls,
                                 const std::function<bool(const SipCall&)>& keep) {
  std::vector<SipCall> out;
  for (const auto& [id, call] : calls) {
    if (keep(call)) out.push_back(call);
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const SipCall& a, const SipCall& b) { return a.startedAt < b.startedAt; });
  return out;
}

bool isActive(CallState state) {
  return state == CallState::connected || state == CallState::calling ||
         state == CallState::remoteRinging;
}

}  // namespace

SipState SipState::copyWith(const Changes& changes) const {
  // Built, not assigned: the ordered maps can be copied but not copy-assigned.
  return SipState{changes.registrations ? *changes.registrations : registrations,
                  changes.calls ? *changes.calls : calls,
                  changes.lastEnded ? changes.lastEnded : lastEnded,
                  changes.speakerMuted ? *changes.speakerMuted : speakerMuted};
}

RegistrationState SipState::registrationOf(const std::string& lineId) const {
  auto it = registrations.find(lineId);
  return it == registrations.end() ? RegistrationState::unregistered() : it->second;
}

bool SipState::isRegistered(const std::string& lineId) const {
  return registrationOf(lineId).status == RegistrationStatus::registered;
}

std::vector<std::string> SipState::registeredIds() const {
  std::vector<std::string> ids;
  for (const auto& [id, state] : registrations) {
    if (state.status == RegistrationStatus::registered) ids.push_back(id);
  }
  return ids;
}

bool SipState::anyRegistered() const {
  return !registeredIds().empty();
}

std::vector<SipCall> SipState::callsOf(const std::string& lineId) const {
  std::vector<SipCall> out;
  for (const auto& [id, call] : calls) {
    if (call.accountId == lineId) out.push_back(call);
  }
  return out;
}

bool SipState::isDialingOn(const std::string& lineId) const {
  return std::any_of(calls.begin(), calls.end(), [&](const auto& entry) {
    const SipCall& call = entry.second;
    return call.accountId == lineId &&
           (call.state == CallState::calling || call.state == CallState::remoteRinging);
  });
}

bool SipState::isSpeakerMuted(const std::string& callId) const {
  return speakerMuted.count(callId) != 0;
}

std::vector<SipCall> SipState::ringingCalls() const {
  return oldestFirst(calls, [](const SipCall& c) { return c.state == CallState::incoming; });
}

std::vector<SipCall> SipState::activeCalls() const {
  return oldestFirst(calls, [](const SipCall& c) { return isActive(c.state); });
}

std::vector<SipCall> SipState::heldCalls() const {
  return oldestFirst(calls, [](const SipCall& c) { return c.state == CallState::held; });
}

int SipState::outgoingCount() const {
  int count = 0;
  for (const auto& [id, call] : calls) {
    if (isActive(call.state) && call.direction == CallDirection::outgoing) ++count;
  }
  return count;
}

int SipState::inCallCount() const {
  int count = 0;
  for (const auto& [id, call] : calls) {
    if (call.state == CallState::held ||
        (call.state == CallState::connected && call.direction != CallDirection::outgoing)) {
      ++count;
    }
  }
  return count;
}

}  // namespace tavrin
