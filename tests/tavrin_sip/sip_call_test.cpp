/*
 * Checks the call value: the user part taken from the remote address, the talk time, copying with
 * changes, and the text forms. Each test starts from the same ringing incoming call and derives
 * later stages with copyWith, which returns a new value and leaves its source as it was. Talk time
 * is tested with a manual clock, so the durations are exact and no test waits.
 */
#include "tavrin_sip/src/sip_call.h"

#include <gtest/gtest.h>

#include <chrono>

#include "platform/async/manual_clock.h"

using std::chrono::seconds;
using tavrin::CallDirection;
using tavrin::CallState;
using tavrin::SipCall;

namespace {

SipCall ringing(platform::TimePoint at) {
  return SipCall{.id = "lp-1700000000000-1",
                 .accountId = "acc-1",
                 .direction = CallDirection::incoming,
                 .state = CallState::incoming,
                 .remoteUri = "sip:100@pbx",
                 .remoteDisplayName = "Ana",
                 .startedAt = at};
}

}  // namespace

TEST(SipCall, RemoteUser) {
  struct Case {
    const char* uri;
    // A lower-case sip: or sips: is dropped and the rest is cut at the first @, so "200@x@y" gives
    // "200". Other schemes stay in the result, as in "tel:+5411".
    const char* user;
  } cases[] = {{"sip:100@pbx", "100"},     {"sips:ana", "ana"},
               {"SIP:100@pbx", "SIP:100"}, {"", ""},
               {"200@x@y", "200"},         {"tel:+5411", "tel:+5411"}};
  for (const auto& c : cases) {
    SipCall call = ringing({});
    call.remoteUri = c.uri;
    EXPECT_EQ(call.remoteUser(), c.user) << c.uri;
  }
}

TEST(SipCall, TalkTimeGrowsWhileConnectedAndStopsAtTheEnd) {
  // talkTime() takes no time argument, yet it follows this clock, so the clock has to live through
  // all the checks below.
  platform::ManualClock clock;
  const SipCall call = ringing(clock.now());
  // Ringing doesn't count: without a connection time there is no duration at all, rather than
  // zero.
  EXPECT_EQ(call.talkTime(), std::nullopt);

  const SipCall connected =
      call.copyWith({.state = CallState::connected, .connectedAt = clock.now()});
  clock.advance(3000);
  EXPECT_EQ(connected.talkTime(), seconds(3));
  clock.advance(2000);
  EXPECT_EQ(connected.talkTime(), seconds(5));

  const SipCall ended = connected.copyWith({.state = CallState::ended, .endedAt = clock.now()});
  // The end was stamped 3 + 2 seconds after connecting, so another minute on the clock must leave
  // the result at 5.
  clock.advance(60'000);
  EXPECT_EQ(ended.talkTime(), seconds(5));
}

TEST(SipCall, CopyWithKeepsWhatIsNotGivenAndNeverClears) {
  const auto t0 = platform::TimePoint(seconds(100));
  SipCall call = ringing(t0).copyWith({.muted = true, .connectedAt = t0, .endReason = "Colgada"});

  const SipCall same = call.copyWith({});
  EXPECT_EQ(same.toString(), call.toString());
  EXPECT_EQ(same.remoteDisplayName, call.remoteDisplayName);
  EXPECT_EQ(same.muted, true);
  EXPECT_EQ(same.connectedAt, t0);
  EXPECT_EQ(same.endReason, "Colgada");
  EXPECT_EQ(same.startedAt, t0);

  // An explicit nullopt is the same as not naming the field, so copyWith can't be used to erase an
  // end reason.
  const SipCall noneGiven = call.copyWith({.endReason = std::nullopt});
  EXPECT_EQ(noneGiven.endReason, "Colgada");

  const SipCall changed = call.copyWith({.state = CallState::held, .muted = false});
  EXPECT_EQ(changed.state, CallState::held);
  EXPECT_FALSE(changed.muted);
  EXPECT_EQ(changed.id, call.id);
}

TEST(SipCall, TextFormsAndOverStates) {
  EXPECT_EQ(ringing({}).toString(), "SipCall(lp-1700000000000-1, incoming, incoming, sip:100@pbx)");
  EXPECT_EQ(tavrin::toString(CallState::remoteRinging), "CallState.remoteRinging");
  EXPECT_EQ(tavrin::toString(CallDirection::outgoing), "CallDirection.outgoing");
  // Runs over the whole state list, so a state added to it counts as not over here unless this
  // condition is extended.
  for (CallState s : tavrin::kCallStates) {
    EXPECT_EQ(tavrin::isOver(s), s == CallState::ended || s == CallState::failed)
        << tavrin::nameOf(s);
  }
}
