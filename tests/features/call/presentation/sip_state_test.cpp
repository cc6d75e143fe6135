/*
 * Builds one fixed desk of seven calls on three lines and checks what SipState derives from it:
 * call lists, counts, line queries and registration queries. A state is a plain value, so each
 * test takes its own from desk() and needs neither engine nor container. The start seconds and the
 * insertion order are chosen to disagree, which lets a test tell a sorted result from one that
 * keeps map order. A call added to desk() shifts the lists and counts expected in several tests.
 */
#include "src/features/call/presentation/sip_state.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

using namespace tavrin;
using testing::ElementsAre;

namespace {

SipCall makeCall(const std::string& id, const std::string& line, CallDirection direction,
                 CallState state, int startedSecond) {
  SipCall call;
  call.id = id;
  call.accountId = line;
  call.direction = direction;
  call.state = state;
  call.remoteUri = "sip:" + id + "@pbx";
  call.startedAt = platform::TimePoint(std::chrono::seconds(startedSecond));
  return call;
}

std::vector<std::string> ids(const std::vector<SipCall>& calls) {
  std::vector<std::string> out;
  for (const auto& c : calls) out.push_back(c.id);
  return out;
}

// Map order differs from start order on purpose: the lists sort, the line queries do not.
SipState desk() {
  SipState s;
  const std::vector<SipCall> calls = {
      makeCall("ring-late", "A", CallDirection::incoming, CallState::incoming, 50),
      makeCall("out-calling", "A", CallDirection::outgoing, CallState::calling, 30),
      makeCall("in-connected", "B", CallDirection::incoming, CallState::connected, 20),
      makeCall("ring-early", "B", CallDirection::incoming, CallState::incoming, 10),
      makeCall("out-connected", "B", CallDirection::outgoing, CallState::connected, 5),
      makeCall("held-out", "C", CallDirection::outgoing, CallState::held, 40),
      makeCall("out-ringing", "C", CallDirection::outgoing, CallState::remoteRinging, 1),
  };
  // Insertion order is part of the data: callsOf("B") must give it back, and neither the order of
  // the ids nor that of the start times would match.
  for (const auto& c : calls) s.calls[c.id] = c;
  s.registrations["A"] = RegistrationState::registered();
  s.registrations["B"] = RegistrationState::failed("No se pudo registrar");
  s.registrations["C"] = RegistrationState::registered();
  s.speakerMuted = {"in-connected"};
  return s;
}

}  // namespace

TEST(SipState, CallListsAreSortedOldestFirstAndCountsFollowDirection) {
  const SipState s = desk();
  EXPECT_THAT(ids(s.ringingCalls()), ElementsAre("ring-early", "ring-late"));
  // Starts at 1, 5, 20 and 30 seconds. Calls that ring out count as active, while incoming ringing
  // and held ones are left to the other two lists.
  EXPECT_THAT(ids(s.activeCalls()),
              ElementsAre("out-ringing", "out-connected", "in-connected", "out-calling"));
  EXPECT_THAT(ids(s.heldCalls()), ElementsAre("held-out"));
  EXPECT_EQ(s.outgoingCount(), 3);  // calling, remoteRinging and connected outgoing
  // With the three above this makes five: the two calls still ringing in are in neither count.
  EXPECT_EQ(s.inCallCount(), 2);    // the held call and the connected incoming one
}

TEST(SipState, LineQueriesKeepMapOrder) {
  const SipState s = desk();
  EXPECT_THAT(ids(s.callsOf("B")), ElementsAre("in-connected", "ring-early", "out-connected"));
  EXPECT_TRUE(s.isDialingOn("A"));   // calling
  EXPECT_FALSE(s.isDialingOn("B"));  // connected and ringing only
  EXPECT_TRUE(s.isDialingOn("C"));   // remoteRinging
  // A line the state has never seen is answered with false.
  EXPECT_FALSE(s.isDialingOn("Z"));
  EXPECT_TRUE(s.isSpeakerMuted("in-connected"));
  EXPECT_FALSE(s.isSpeakerMuted("ring-late"));
}

TEST(SipState, RegistrationQueries) {
  const SipState s = desk();
  EXPECT_THAT(s.registeredIds(), ElementsAre("A", "C"));
  EXPECT_TRUE(s.anyRegistered());
  EXPECT_TRUE(s.isRegistered("A"));
  EXPECT_FALSE(s.isRegistered("B"));
  EXPECT_EQ(s.registrationOf("B").message, "No se pudo registrar");
  // An id with no entry reads as unregistered, so callers need not look it up first.
  EXPECT_EQ(s.registrationOf("nadie"), RegistrationState::unregistered());
  EXPECT_FALSE(SipState{}.anyRegistered());
}

TEST(SipState, CopyWithReplacesOnlyWhatItIsGiven) {
  SipState s = desk();
  s.lastEnded = makeCall("gone", "A", CallDirection::incoming, CallState::ended, 0);
  // The set is given but empty, which must count as a new value and clear "in-connected"; the
  // fields left out keep theirs.
  const SipState next = s.copyWith({.speakerMuted = CallIdSet{}});
  EXPECT_TRUE(next.speakerMuted.empty());
  EXPECT_EQ(next.calls.size(), s.calls.size());
  EXPECT_EQ(next.registrations.size(), 3u);
  ASSERT_TRUE(next.lastEnded.has_value());  // absent means kept: it cannot be cleared
  EXPECT_EQ(next.lastEnded->id, "gone");
}
