// What each of the library's call states does to the engine's snapshot.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tavrin_linphone/src/call_state_step.h"

using tavrin::CallEndFacts;
using tavrin::CallState;
using tavrin::CallStep;
using tavrin::LibraryCallState;
using tavrin::SipCall;
using tavrin::stepCall;

namespace {

// Fixed instants, with now handed to stepCall as an argument, make the expected times exact. All
// three differ, so a connection time that was kept (start + 5 s) cannot be mistaken for one set by
// the step (start + 30 s).
const platform::TimePoint kStarted{std::chrono::seconds(1'700'000'000)};
const platform::TimePoint kConnected = kStarted + std::chrono::seconds(5);
const platform::TimePoint kNow = kStarted + std::chrono::seconds(30);

// connectedAt stays empty unless wasConnected is given, whatever the state; a row has to choose a
// pair that makes sense, such as held with true.
SipCall callIn(CallState state, bool wasConnected) {
  SipCall call;
  call.id = "c1";
  call.state = state;
  call.startedAt = kStarted;
  if (wasConnected) call.connectedAt = kConnected;
  return call;
}

}  // namespace

// Covers the states that do not end a call. Besides the next snapshot, each row pins the step's
// side flags, which can be set even when the snapshot does not change: media coming up on an ended
// call gives no snapshot but still asks for the mutes.
TEST(CallStateStep, EachLibraryStateMovesTheSnapshot) {
  using L = LibraryCallState;
  struct Case {
    const char* what;
    CallState from;
    // Also decides the expected result: a time that was there before the step must come out
    // unchanged.
    bool wasConnected;
    L state;
    std::optional<CallState> to;  // nothing: no snapshot change
    bool connectedNow = false;    // connectedAt is set to now by this step
    // Expected for connected and streamsRunning, but not for resuming: a call taken off hold gets
    // its mutes again when its streams run.
    bool reapplyMutes = false;
    // Expected for early media as well as for plain ringing; both lead to the state of the same
    // name.
    bool remoteRinging = false;
  } cases[] = {
      {"incoming", CallState::incoming, false, L::incomingReceived, CallState::incoming},
      {"pushed incoming", CallState::incoming, false, L::pushIncomingReceived, CallState::incoming},
      {"incoming early media", CallState::incoming, false, L::incomingEarlyMedia,
       CallState::incoming},
      {"outgoing", CallState::calling, false, L::outgoingInit, CallState::calling},
      {"outgoing progress", CallState::calling, false, L::outgoingProgress, CallState::calling},
      {"ringing", CallState::calling, false, L::outgoingRinging, CallState::remoteRinging, false,
       false, true},
      {"early media", CallState::calling, false, L::outgoingEarlyMedia, CallState::remoteRinging,
       false, false, true},
      {"answered", CallState::remoteRinging, false, L::connected, CallState::connected, true, true},
      {"media up", CallState::incoming, false, L::streamsRunning, CallState::connected, true, true},
      // Connected again (after a hold, a re-INVITE) keeps the first connection time.
      {"streams again", CallState::held, true, L::streamsRunning, CallState::connected, false,
       true},
      {"resumed", CallState::held, true, L::resuming, CallState::connected},
      {"held by the other side", CallState::connected, true, L::pausedByRemote,
       CallState::connected},
      {"updated by the other side", CallState::connected, true, L::updatedByRemote,
       CallState::connected},
      {"updating", CallState::connected, true, L::updating, CallState::connected},
      {"held", CallState::connected, true, L::paused, CallState::held},
      {"pausing", CallState::connected, true, L::pausing, std::nullopt},
      {"referred", CallState::connected, true, L::referred, std::nullopt},
      {"idle", CallState::incoming, false, L::idle, std::nullopt},
      {"unknown", CallState::connected, true, static_cast<L>(99), std::nullopt},
      // An ended call keeps its end whatever comes later; its mutes are still
      // set again when media comes up.
      {"media of an ended call", CallState::ended, true, L::streamsRunning, std::nullopt, false,
       true},
      {"resumed after the end", CallState::ended, true, L::resuming, std::nullopt},
      {"held after a failure", CallState::failed, false, L::paused, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const SipCall current = callIn(c.from, c.wasConnected);
    bool askedForEnd = false;
    // The end facts come through a callback, so stepCall can ask for them only when it needs them.
    // Here the callback just records that it was called, which none of these states may cause.
    const CallStep step = stepCall(current, std::nullopt, c.state, kNow, [&] {
      askedForEnd = true;
      return CallEndFacts{};
    });
    EXPECT_FALSE(askedForEnd);
    EXPECT_FALSE(step.released);
    EXPECT_EQ(step.reapplyMutes, c.reapplyMutes);
    EXPECT_EQ(step.remoteRinging, c.remoteRinging);
    // An ASSERT, because the lines below dereference both optionals. It leaves the whole test on
    // failure, so later rows do not run.
    ASSERT_EQ(step.next.has_value(), c.to.has_value());
    if (!step.next) continue;
    EXPECT_EQ(step.next->state, *c.to);
    // Three outcomes: "answered" goes from empty to now, "streams again" keeps start + 5 s
    // although media came up at start + 30 s, and "ringing" stays empty.
    EXPECT_EQ(step.next->connectedAt,
              c.connectedNow ? std::optional(kNow)
                             : (c.wasConnected ? std::optional(kConnected) : std::nullopt));
    EXPECT_FALSE(step.next->endedAt);
  }
}

TEST(CallStateStep, EndsAreClassifiedOnceAndOnlyForACallThatIsNotOverYet) {
  using L = LibraryCallState;
  struct Case {
    const char* what;
    CallState from;
    bool wasConnected;
    // A reason set on our side outranks what the library reports: with "Colgada" and a 408 error
    // the call is ended, not failed, and keeps "Colgada".
    std::optional<std::string> localEndReason;
    L state;
    // Status code, status text and a separate message, in that order. The text is preferred as the
    // reason: the 408 row yields "408 Request Timeout", and the message counts only in the row
    // that has no text.
    CallEndFacts facts;
    // Without a local reason, a connected call that gets an end is ended, while one that rang out
    // with 486 is failed. Nothing here means the call was already over, so its first end stands.
    std::optional<CallState> to;
    std::string reason;
    // Follows the library's released state alone: true both when that state has to end the call
    // itself and when the end came earlier.
    bool released = false;
  } cases[] = {
      {"declined by us",
       CallState::incoming,
       false,
       "603 Decline",
       L::end,
       {603, "603 Decline", std::nullopt},
       CallState::ended,
       "603 Decline"},
      {"hung up by the other side",
       CallState::connected,
       true,
       std::nullopt,
       L::end,
       {0, std::nullopt, std::nullopt},
       CallState::ended,
       "Colgó el otro lado"},
      {"busy",
       CallState::remoteRinging,
       false,
       std::nullopt,
       L::end,
       {486, "486 Busy Here", std::nullopt},
       CallState::failed,
       "486 Busy Here"},
      {"cancelled",
       CallState::incoming,
       false,
       std::nullopt,
       L::end,
       {},
       CallState::ended,
       "Cancelada"},
      {"released without an end",
       CallState::calling,
       false,
       std::nullopt,
       L::released,
       {480, "480 Temporarily Unavailable", std::nullopt},
       CallState::failed,
       "480 Temporarily Unavailable",
       true},
      {"an error",
       CallState::calling,
       false,
       std::nullopt,
       L::error,
       {408, "408 Request Timeout", "Request timeout"},
       CallState::failed,
       "408 Request Timeout"},
      {"an error with only a message",
       CallState::calling,
       false,
       std::nullopt,
       L::error,
       {0, std::nullopt, "Call failed"},
       CallState::failed,
       "Call failed"},
      {"an error after our hang-up",
       CallState::connected,
       true,
       "Colgada",
       L::error,
       {408, "408 Request Timeout", "Request timeout"},
       CallState::ended,
       "Colgada"},
      // Released after End: the call is dropped, its end stays as it was.
      {"released after the end",
       CallState::ended,
       true,
       std::nullopt,
       L::released,
       {},
       std::nullopt,
       "",
       true},
      {"an end after a failure",
       CallState::failed,
       false,
       std::nullopt,
       L::end,
       {},
       std::nullopt,
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const SipCall current = callIn(c.from, c.wasConnected);
    // A count instead of a flag, so that asking twice for the facts fails too.
    int asked = 0;
    const CallStep step = stepCall(current, c.localEndReason, c.state, kNow, [&] {
      ++asked;
      return c.facts;
    });
    EXPECT_EQ(step.released, c.released);
    EXPECT_FALSE(step.reapplyMutes);
    ASSERT_EQ(step.next.has_value(), c.to.has_value());
    // One request when the step ends the call, none when it was over before: a late end or release
    // must not classify it again.
    EXPECT_EQ(asked, c.to ? 1 : 0);
    if (!step.next) continue;
    EXPECT_EQ(step.next->state, *c.to);
    // Reached only by rows with a new snapshot, so the empty reason of the others is not compared.
    EXPECT_EQ(step.next->endReason, c.reason);
    EXPECT_EQ(step.next->endedAt, kNow);
    // Ending keeps the connection time as it was: start + 5 s for a call that was answered, empty
    // for one that never was.
    EXPECT_EQ(step.next->connectedAt, current.connectedAt);
  }
}
