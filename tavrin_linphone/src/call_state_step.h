#pragma once
// What one of the library's call states does to the engine's snapshot of the
// call. Pure, so the whole table can be tested without a library.
#include <functional>
#include <optional>
#include <string>

#include "platform/async/clock.h"
#include "tavrin_sip/src/sip_call.h"

namespace tavrin {

// The library's call states (LinphoneCallState), as its callback reports them.
enum class LibraryCallState : int {
  idle = 0,
  incomingReceived = 1,
  pushIncomingReceived = 2,
  outgoingInit = 3,
  outgoingProgress = 4,
  outgoingRinging = 5,
  outgoingEarlyMedia = 6,
  connected = 7,
  streamsRunning = 8,
  pausing = 9,
  paused = 10,
  resuming = 11,
  referred = 12,
  error = 13,
  end = 14,
  pausedByRemote = 15,
  updatedByRemote = 16,
  incomingEarlyMedia = 17,
  updating = 18,
  released = 19,
};

// What the library tells about a call that ends.
struct CallEndFacts {
  int protocolCode = 0;                    // 0 when there is none
  std::optional<std::string> errorText{};  // "486 Busy Here"
  std::optional<std::string> message{};    // the state callback's message
};

struct CallStep {
  // The snapshot the call moves to; nothing when the state changes nothing.
  // (Published only when it differs from the current one.)
  std::optional<SipCall> next;
  // The call just got its media: the mutes chosen while it rang must be set on
  // it again.
  bool reapplyMutes = false;
  // The other side rings: the library starts the ringback right after the
  // callback returns.
  bool remoteRinging = false;
  // The library lets go of the call: the engine drops it.
  bool released = false;
};

// The step of a call whose snapshot is `current` into the library's `state`.
// A call that is over keeps its end. endFacts is asked only when the call
// ends (Error, End, Released).
CallStep stepCall(const SipCall& current, const std::optional<std::string>& localEndReason,
                  LibraryCallState state, platform::TimePoint now,
                  const std::function<CallEndFacts()>& endFacts);

}  // namespace tavrin
