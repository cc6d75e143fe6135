// The engine's call table apart from the library: entries, ids, what is
// published, and the silent hang-ups that switch the end tones.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/async/main_context.h"
#include "platform/async/subscription.h"
#include "tavrin_linphone/src/call_book.h"

using tavrin::CallDirection;
using tavrin::CallState;
using tavrin::SipCall;

namespace {

// Stands for the library's call: the book only keeps the pointer.
struct NativeCall {};
using Book = tavrin::CallBook<NativeCall>;

// Direction stays incoming even when the state passed is calling; no expectation here reads it, so
// calls differ by id, line and state.
SipCall snapshot(std::string id, std::string line, CallState state = CallState::incoming) {
  SipCall call;
  call.id = std::move(id);
  call.accountId = std::move(line);
  call.direction = CallDirection::incoming;
  call.state = state;
  call.remoteUri = "sip:100@pbx";
  return call;
}

// The native calls a, b and c serve only as three distinct addresses to key entries by.
class CallBookTest : public testing::Test {
 protected:
  // "<id> <state>[ muted][ <endReason>]" for each snapshot published so far.
  std::vector<std::string> published() {
    // Runs the queued microtasks first, so that a snapshot delivered through them is in seen
    // before it is copied.
    platform::drainMicrotasks();
    return seen;
  }

  Book book;
  NativeCall a, b, c;
  std::vector<std::string> seen;
  // Declared after book and seen, so it is destroyed before both; the callback captures this and
  // writes to seen. The text leaves times out, so a snapshot published for a time alone would show
  // up as a repeated line.
  platform::Subscription subscription = book.updates().listen([this](const SipCall& call) {
    std::string text = call.id + " " + tavrin::nameOf(call.state);
    if (call.muted) text += " muted";
    if (call.endReason) text += " " + *call.endReason;
    seen.push_back(text);
  });
};

TEST_F(CallBookTest, ACallIsPublishedWhenAddedAndWhenWhatListenersSeeChanges) {
  Book::Entry& entry = book.add(&a, snapshot("c1", "l1"));
  // The entry's address must be the one add returned, since the tests keep that reference across
  // later updates.
  EXPECT_EQ(book.find(&a), &entry);
  EXPECT_EQ(book.find(&b), nullptr);

  const platform::TimePoint now = platform::now();
  book.update(entry, entry.call.copyWith({.state = CallState::incoming}));  // no change
  // The end time alone is no change listeners are told of, and is not kept.
  book.update(entry, entry.call.copyWith({.endedAt = now}));
  EXPECT_FALSE(entry.call.endedAt);
  book.update(entry, entry.call.copyWith({.muted = true}));
  book.update(entry, entry.call.copyWith({.state = CallState::connected, .connectedAt = now}));
  // Equal to the stored instant because now was read once, so this must publish nothing.
  book.update(entry, entry.call.copyWith({.connectedAt = now}));  // the same instant
  book.update(entry, entry.call.copyWith({.state = CallState::ended, .endReason = "Colgada"}));
  // An ended call may still get another reason, and listeners are told although the state stays
  // ended.
  book.update(entry, entry.call.copyWith({.endReason = "Transferida a 300"}));

  // One line from add and four from the seven updates: the repeated state, the lone end time and
  // the repeated connection instant leave none.
  EXPECT_EQ(published(), (std::vector<std::string>{"c1 incoming", "c1 incoming muted",
                                                   "c1 connected muted", "c1 ended muted Colgada",
                                                   "c1 ended muted Transferida a 300"}));
  EXPECT_EQ(entry.call.connectedAt, now);
}

TEST_F(CallBookTest, CallIdsNeverRepeatWithinABook) {
  EXPECT_EQ(book.newCallId(1700000000000), "lp-1700000000000-1");
  EXPECT_EQ(book.newCallId(1700000000000), "lp-1700000000000-2");
  // The counter goes on to 3 when the time changes; within one millisecond it alone keeps ids
  // apart.
  EXPECT_EQ(book.newCallId(1700000000005), "lp-1700000000005-3");
}

TEST_F(CallBookTest, OnlyCallsThatAreNotOverCanBeOperatedOn) {
  Book::Entry& first = book.add(&a, snapshot("c1", "l1"));
  book.add(&b, snapshot("c2", "l2", CallState::connected));
  book.add(&c, snapshot("c3", "l1", CallState::calling));
  // A failed call is over just as an ended one is, yet its entry stays in the book.
  book.update(first, first.call.copyWith({.state = CallState::failed}));

  EXPECT_EQ(book.findLive("c1"), nullptr);
  EXPECT_EQ(book.findLive("c2"), book.find(&b));
  EXPECT_EQ(&book.requireLive("c3"), book.find(&c));
  try {
    book.requireLive("c1");
    FAIL() << "an ended call was found";
  } catch (const tavrin::SipException& e) {
    EXPECT_EQ(e.message(), "No existe la llamada c1");
  }

  std::vector<std::string> active;
  for (const SipCall& call : book.active()) active.push_back(call.id);
  EXPECT_EQ(active, (std::vector<std::string>{"c2", "c3"}));
  // Line l1 had c1 and c3; c1 has failed, so only the native pointer of c3 is left. A line without
  // calls gives an empty list.
  EXPECT_EQ(book.liveOfLine("l1"), (std::vector<NativeCall*>{&c}));
  EXPECT_EQ(book.liveOfLine("l3"), (std::vector<NativeCall*>{}));
}

TEST_F(CallBookTest, TheEndTonesComeBackWhenTheLastSilentlyHungUpCallIsReleased) {
  Book::Entry& first = book.add(&a, snapshot("c1", "l1"));
  Book::Entry& second = book.add(&b, snapshot("c2", "l1"));
  book.add(&c, snapshot("c3", "l1"));

  // True is returned only when the number of silent calls leaves zero. Here it goes 0 to 1 (true),
  // stays at 1 for the repeat, then reaches 2 (both false).
  EXPECT_TRUE(book.markSilent(first));    // the tones go off
  EXPECT_FALSE(book.markSilent(first));   // a call counts once
  EXPECT_FALSE(book.markSilent(second));  // already off

  // This call was never marked, so removing it leaves the two silent ones counted and must not
  // bring the tones back.
  Book::Removal loud = book.remove(&c);
  ASSERT_TRUE(loud.entry);
  EXPECT_FALSE(loud.lastSilent);
  EXPECT_FALSE(book.remove(&a).lastSilent);  // the second one is still silent
  EXPECT_EQ(book.find(&a), nullptr);
  // The count goes from 1 to 0 here, which is what lastSilent reports. The removed entry comes
  // back with the result, so its snapshot can still be read.
  Book::Removal last = book.remove(&b);
  EXPECT_TRUE(last.lastSilent);
  EXPECT_EQ(last.entry->call.id, "c2");

  EXPECT_FALSE(book.remove(&b).entry);  // gone already
}

TEST_F(CallBookTest, TakingEveryCallOutOrClosingPublishesNothingMore) {
  book.add(&a, snapshot("c1", "l1"));
  book.add(&b, snapshot("c2", "l1"));
  // Draining here sets the baseline: with both additions already counted, a total still at 2 later
  // shows that nothing more was published.
  EXPECT_EQ(published().size(), 2u);

  const auto all = book.takeAll();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0]->native, &a);
  EXPECT_TRUE(book.active().empty());

  book.close();
  // A closed book still accepts calls and updates, and the entry it returns is usable; only the
  // publishing has stopped.
  Book::Entry& late = book.add(&c, snapshot("c3", "l1"));
  book.update(late, late.call.copyWith({.state = CallState::ended}));
  EXPECT_EQ(published().size(), 2u);
}

}  // namespace
