/*
 * Checks how a Container creates, caches, rebuilds and disposes of provider values, and how
 * listeners and Watch hear about changes. The providers are globals that form small dependency
 * graphs, but their values live in the Container each test builds. Their create functions and
 * dispose hooks write to one shared journal, which lets a test assert the order of events across
 * providers. That journal and two other globals are reset before each test. Automatic disposal
 * happens in a microtask, so tests drain the queue before looking for its effect.
 */
#include "platform/state/container.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/async/main_context.h"
#include "platform/state/watch.h"
#include "tests/support/error_capture.h"

using namespace platform::state;

namespace {

// A local static is built on first use, so providers defined at namespace scope can write here
// without depending on initialisation order.
std::vector<std::string>& journal() {
  static std::vector<std::string> j;
  return j;
}

// Gives tests a public way to change the state, and records its own disposal separately from the
// hook its provider registers.
class CounterNotifier : public Notifier<int> {
 public:
  CounterNotifier() : Notifier<int>(0) {}
  void increment() { setState(state() + 1); }
  void set(int v) { setState(v); }

 protected:
  void onDispose() override { journal().push_back("dispose counter"); }
};

const NotifierProvider<CounterNotifier> counterProvider{
    "counterProvider", [](Ref& ref) {
      // Two traces are left on disposal, this hook and the notifier's onDispose, so that their
      // order shows: "hook counter" comes before "dispose counter".
      journal().push_back("create counter");
      ref.onDispose([] { journal().push_back("hook counter"); });
      return std::make_shared<CounterNotifier>();
    }};

const Provider<std::string> labelProvider{
    "labelProvider", [](Ref& ref) {
      // Written before the watch below, so "create label" appears ahead of "create counter"
      // although the counter is finished first.
      journal().push_back("create label");
      ref.onDispose([] { journal().push_back("dispose label"); });
      return "n=" + std::to_string(ref.watch(counterProvider));
    }};

const Provider<int> constantProvider{"constantProvider", [](Ref&) {
                                       journal().push_back("create constant");
                                       return 7;
                                     }};

const Family<Provider<std::string>, std::string> greetingFamily{
    "greetingProvider", [](Ref&, const std::string& who) { return "hola " + who; }};

// Also serves as the provider's value, so reading 2 proves a second creation rather than a cached
// result.
int autoCreations = 0;
const Provider<int> autoProvider{"autoProvider",
                                 [](Ref& ref) {
                                   ++autoCreations;
                                   ref.onDispose([] { journal().push_back("dispose auto"); });
                                   return autoCreations;
                                 },
                                 /*autoDispose=*/true};

// A source that sometimes makes its dependents' creates throw.
const StateProvider<int> sourceProvider = makeStateProvider<int>("sourceProvider", 0);
// Makes checked throw before it reaches its watch, so that the failing build registers no
// dependency of its own.
bool refuseBeforeWatching = false;

// Can fail on either side of the watch. With the source at -1 it has already subscribed and throws
// "negativo -1"; with the flag set it throws "rechazado" without having looked at the source.
int checked(Ref& ref) {
  if (refuseBeforeWatching) throw std::runtime_error("rechazado");
  const int n = ref.watch(sourceProvider);
  if (n < 0) throw std::runtime_error("negativo " + std::to_string(n));
  return n;
}

const Provider<std::string> checkedLabelProvider{
    "checkedLabelProvider", [](Ref& ref) { return "n=" + std::to_string(checked(ref)); }};
const NotifierProvider<CounterNotifier> checkedCounterProvider{
    "checkedCounterProvider", [](Ref& ref) {
      auto n = std::make_shared<CounterNotifier>();
      // The value is put in before the notifier is handed over, so it is the starting state of
      // that build.
      n->set(checked(ref));
      return n;
    }};
// Watches the label: fails with it and recovers with it.
const Provider<std::size_t> labelLengthProvider{
    "labelLengthProvider", [](Ref& ref) { return ref.watch(checkedLabelProvider).size(); }};

// Memberwise equality is what lets setting an identical screen pass without a notification.
struct Screen {
  int calls = 0;
  std::string title;
  bool operator==(const Screen&) const = default;
};
const StateProvider<Screen> screenProvider = makeStateProvider<Screen>("screenProvider", Screen{});
// The key becomes the starting title, so each member begins with a different value: "l2" shows as
// "l2/0". Members are disposed of automatically once nothing listens to them.
const Family<StateProvider<Screen>, std::string> lineScreenFamily{
    "lineScreenProvider",
    [](Ref&, const std::string& id) {
      return std::make_shared<StateNotifier<Screen>>(Screen{0, id});
    },
    /*autoDispose=*/true};

std::string show(const Screen& s) {
  return s.title + "/" + std::to_string(s.calls);
}

class StateTest : public ::testing::Test {
 protected:
  // Without this, entries and counts from an earlier test would leak into exact comparisons, since
  // these variables outlive each Container.
  void SetUp() override {
    journal().clear();
    autoCreations = 0;
    refuseBeforeWatching = false;
  }
};

}  // namespace

TEST_F(StateTest, ProvidersAreCreatedOnFirstReadAndDisposedInReverseOrder) {
  {
    Container c;
    EXPECT_TRUE(journal().empty());
    EXPECT_EQ(c.read(constantProvider), 7);
    EXPECT_EQ(c.read(labelProvider), "n=0");  // creates counter first, as label depends on it
    EXPECT_EQ(c.read(constantProvider), 7);   // created once
    // Names are listed in order of completion: the label began first but had to wait for the
    // counter it watches.
    EXPECT_EQ(c.createdNames(),
              (std::vector<std::string>{"constantProvider", "counterProvider", "labelProvider"}));
  }
  // Disposal runs against that order, label before counter, so a dependent goes before what it
  // uses. The constant goes last and leaves no entry, as it registers no hook.
  EXPECT_EQ(journal(),
            (std::vector<std::string>{"create constant", "create label", "create counter",
                                      "dispose label", "hook counter", "dispose counter"}));
}

TEST_F(StateTest, ListenersGetPreviousAndNextInSubscriptionOrder) {
  Container c;
  std::vector<std::string> seen;
  auto a = c.listen(counterProvider, [&](const int& p, const int& n) {
    seen.push_back("a " + std::to_string(p) + "->" + std::to_string(n));
  });
  auto b = c.listen(counterProvider, [&](const int& p, const int& n) {
    seen.push_back("b " + std::to_string(p) + "->" + std::to_string(n));
  });
  // Subscribing alone calls nobody, so the first entries come from this change, 0 to 1.
  c.notifier(counterProvider).increment();
  c.notifier(counterProvider).set(5);
  EXPECT_EQ(seen, (std::vector<std::string>{"a 0->1", "b 0->1", "a 1->5", "b 1->5"}));
}

TEST_F(StateTest, ChangeMadeByAListenerIsQueuedNotNested) {
  Container c;
  std::vector<std::string> seen;
  auto a = c.listen(counterProvider, [&](const int& p, const int& n) {
    seen.push_back("a " + std::to_string(p) + "->" + std::to_string(n));
    // This runs while the second listener has yet to hear 0->1. A nested delivery would give it
    // 1->10 first; queued, both listeners see the two changes in the same order.
    if (n == 1) c.notifier(counterProvider).set(10);
  });
  auto b = c.listen(counterProvider, [&](const int& p, const int& n) {
    seen.push_back("b " + std::to_string(p) + "->" + std::to_string(n));
  });
  c.notifier(counterProvider).increment();
  EXPECT_EQ(seen, (std::vector<std::string>{"a 0->1", "b 0->1", "a 1->10", "b 1->10"}));
}

TEST_F(StateTest, DependentRecomputesWhenWhatItWatchesChanges) {
  Container c;
  std::vector<std::pair<std::string, std::string>> changes;
  auto s = c.listen(labelProvider, [&](const std::string& p, const std::string& n) {
    changes.emplace_back(p, n);
  });
  // Only the label is built again. The counter changes its state in place, which is why the
  // journal below has a single "create counter".
  c.notifier(counterProvider).increment();
  EXPECT_EQ(c.read(labelProvider), "n=1");
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0], (std::pair<std::string, std::string>{"n=0", "n=1"}));
  // The old value's dispose hook ran before the new one was built.
  EXPECT_EQ(journal(), (std::vector<std::string>{"create label", "create counter", "dispose label",
                                                 "create label"}));
}

TEST_F(StateTest, FamilyGivesOneProviderPerKey) {
  Container c;
  EXPECT_EQ(c.read(greetingFamily("ana")), "hola ana");
  EXPECT_EQ(c.read(greetingFamily("luis")), "hola luis");
  // The same key must yield the same object, not just an equal one. The repeated lookups therefore
  // add nothing to the container, which ends with two entries.
  EXPECT_EQ(&greetingFamily("ana"), &greetingFamily("ana"));
  EXPECT_EQ(c.createdNames().size(), 2u);
}

TEST_F(StateTest, AutoDisposeWhenNoLongerListened) {
  Container c;
  {
    auto s = c.listen(autoProvider, [](const int&, const int&) {});
    // Draining while the subscription lives shows that it is the listener that prevents disposal,
    // not a disposal still waiting in the queue.
    platform::drainMicrotasks();
    EXPECT_TRUE(c.contains(autoProvider));
  }
  // Losing the last listener only makes the provider eligible; it is removed when the microtasks
  // run.
  platform::drainMicrotasks();
  EXPECT_FALSE(c.contains(autoProvider));
  EXPECT_EQ(journal(), std::vector<std::string>{"dispose auto"});
  EXPECT_EQ(c.read(autoProvider), 2);  // created anew
  platform::drainMicrotasks();
  EXPECT_FALSE(c.contains(autoProvider)) << "a plain read does not keep it alive";
}

TEST_F(StateTest, OverrideReplacesCreationBeforeFirstRead) {
  Container c;
  c.overrideWith(constantProvider, [](Ref&) { return 99; });
  EXPECT_EQ(c.read(constantProvider), 99);
  // Once the value 99 exists an override would come too late, so it is refused with a logic error
  // instead of being ignored.
  EXPECT_THROW(c.overrideWith(constantProvider, [](Ref&) { return 1; }), std::logic_error);
}

TEST_F(StateTest, ListenerOutlivingTheContainerIsHarmless) {
  platform::Subscription s;
  {
    Container c;
    // The subscription is moved to the outer variable and so outlives the container. Cancelling it
    // afterwards must cope with its target being gone.
    s = c.listen(counterProvider, [](const int&, const int&) {});
  }
  s.cancel();
  SUCCEED();
}

TEST_F(StateTest, NotifierIsUnmountedAfterDisposal) {
  std::shared_ptr<CounterNotifier> kept;
  {
    Container c;
    c.overrideWith(counterProvider, [&](Ref&) {
      // The second reference keeps the notifier alive past the container, so that its mounted
      // state can still be asked for.
      kept = std::make_shared<CounterNotifier>();
      return kept;
    });
    c.read(counterProvider);
    EXPECT_TRUE(kept->mounted());
  }
  EXPECT_FALSE(kept->mounted());
}

// A rebuild whose create throws leaves the provider failed, not empty: reading
// it (directly, through its notifier, or through a provider that watches it)
// rethrows, the error is reported once, listeners hear nothing, and the next
// change that builds it again tells them (last good, new).
TEST_F(StateTest, FailedRebuildRethrowsOnReadAndRecoversOnTheNextGoodOne) {
  testing_support::ErrorCapture capture;
  Container c;
  std::vector<std::string> labels;
  std::vector<std::string> counts;
  auto a = c.listen(checkedLabelProvider, [&](const std::string& p, const std::string& n) {
    labels.push_back(p + ">" + n);
  });
  auto b = c.listen(checkedCounterProvider, [&](const int& p, const int& n) {
    counts.push_back(std::to_string(p) + ">" + std::to_string(n));
  });
  // This builds the third provider from "n=0", three characters, so that it has a good value to
  // lose when the label fails.
  EXPECT_EQ(c.read(labelLengthProvider), 3u);
  auto& source = c.notifier(sourceProvider);

  source.set(-1);
  EXPECT_THROW(c.read(checkedLabelProvider), std::runtime_error);
  EXPECT_THROW(c.read(checkedCounterProvider), std::runtime_error);
  EXPECT_THROW(c.notifier(checkedCounterProvider), std::runtime_error);
  EXPECT_THROW(c.read(labelLengthProvider), std::runtime_error);
  // Four reads threw, yet there is one report for each provider whose own create failed. The
  // length provider only passes on the label's error and adds no report.
  EXPECT_EQ(capture.errors, (std::vector<std::string>{"checkedLabelProvider: negativo -1",
                                                      "checkedCounterProvider: negativo -1"}));
  // A failed provider is tried again on each change of its source. Both fail once more, which adds
  // two reports and still tells the listeners nothing.
  source.set(-2);  // still failing
  EXPECT_THROW(c.read(labelLengthProvider), std::runtime_error);
  EXPECT_TRUE(labels.empty());
  EXPECT_TRUE(counts.empty());

  source.set(12);
  EXPECT_EQ(c.read(checkedLabelProvider), "n=12");
  EXPECT_EQ(c.read(checkedCounterProvider), 12);
  EXPECT_EQ(c.read(labelLengthProvider), 4u);
  // The previous value is the last good one: the failures at -1 and -2 leave no trace in what
  // listeners receive, only 0 to 12.
  EXPECT_EQ(labels, std::vector<std::string>{"n=0>n=12"});
  EXPECT_EQ(counts, std::vector<std::string>{"0>12"});
  // Two failing changes times two providers that throw by themselves; the recovery adds none.
  EXPECT_EQ(capture.errors.size(), 4u);
}

TEST_F(StateTest, CreateFailingBeforeItWatchesAnythingStillRetriesOnTheNextChange) {
  testing_support::ErrorCapture capture;
  Container c;
  EXPECT_EQ(c.read(checkedLabelProvider), "n=0");
  refuseBeforeWatching = true;
  // This build throws before it watches anything. The link to the source from the build before
  // must still count, or the later change to 2 would never trigger a retry.
  c.notifier(sourceProvider).set(1);
  EXPECT_THROW(c.read(checkedLabelProvider), std::runtime_error);
  refuseBeforeWatching = false;
  c.notifier(sourceProvider).set(2);
  EXPECT_EQ(c.read(checkedLabelProvider), "n=2");
  EXPECT_EQ(capture.errors, std::vector<std::string>{"checkedLabelProvider: rechazado"});
}

TEST_F(StateTest, ListenSelectHearsOnlyAChangedSlice) {
  Container c;
  std::vector<std::string> seen;
  auto byMember = c.listenSelect(screenProvider, &Screen::calls, [&](const int& p, const int& n) {
    seen.push_back("calls " + std::to_string(p) + ">" + std::to_string(n));
  });
  auto byFunction = c.listenSelect(
      screenProvider, [](const Screen& s) { return s.title.size(); },
      [&](std::size_t p, std::size_t n) {
        seen.push_back("length " + std::to_string(p) + ">" + std::to_string(n));
      });
  auto member = c.listenSelect(
      lineScreenFamily("l1"), &Screen::title,
      [&](const std::string& p, const std::string& n) { seen.push_back(p + ">" + n); });
  // A selecting listener compares the selected part, not the whole state. Going from "abc" to
  // "xyz" changes the screen, but the length stays 3 and the calls stay 0, so neither listener is
  // called.
  auto& screen = c.notifier(screenProvider);
  screen.set({0, "abc"});  // length 0 > 3
  screen.set({0, "xyz"});  // nothing either listener shows
  screen.set({2, "xyz"});  // calls
  screen.set({2, "xyz"});  // equal
  // The listener follows the title of "l1" only. It ignores the other member, then a change of
  // calls from 0 to 5 under the same title, and hears just the last of these three.
  c.notifier(lineScreenFamily("l2")).set({5, "otra"});
  c.notifier(lineScreenFamily("l1")).set({5, "l1"});
  c.notifier(lineScreenFamily("l1")).set({5, "línea"});
  EXPECT_EQ(seen, (std::vector<std::string>{"length 0>3", "calls 0>2", "l1>línea"}));
}

TEST_F(StateTest, WatchCallsBackAtOnceThenOnChangesUntilItIsDestroyed) {
  Container c;
  std::vector<std::string> seen;
  {
    Watch watch(c);
    watch.watch(screenProvider, [&](const Screen& s) { seen.push_back("all " + show(s)); });
    watch.watchSelect(screenProvider, &Screen::calls,
                      [&](const int& calls) { seen.push_back("calls " + std::to_string(calls)); });
    watch.watchSelect(
        lineScreenFamily("l1"), [](const Screen& s) { return s.title; },
        [&](const std::string& title) { seen.push_back("l1 " + title); });
    watch.watch(lineScreenFamily("l2"), [&](const Screen& s) { seen.push_back("l2 " + show(s)); });
    // Registrations are counted, not providers: two of the four are on the same screen.
    EXPECT_EQ(watch.size(), 4u);
    // Only the title changes, so the listener on the whole screen is called and the one on calls
    // is not. The next line changes calls and reaches both.
    c.notifier(screenProvider).set({0, "a"});
    c.notifier(screenProvider).set({1, "a"});
    c.notifier(lineScreenFamily("l1")).set({9, "l1"});
    c.notifier(lineScreenFamily("l1")).set({9, "uno"});
    c.notifier(lineScreenFamily("l2")).set({3, "dos"});
    // Both family members would be disposed of here if the Watch did not hold them.
    platform::drainMicrotasks();
    EXPECT_TRUE(c.contains(lineScreenFamily("l1"))) << "watched family members stay";
  }
  // The first four entries are the immediate calls with the current values, in order of
  // registration. "all /0" is the initial screen with an empty title.
  EXPECT_EQ(seen, (std::vector<std::string>{"all /0", "calls 0", "l1 l1", "l2 l2/0", "all a/0",
                                            "all a/1", "calls 1", "l1 uno", "l2 dos/3"}));
  seen.clear();
  c.notifier(screenProvider).set({7, "b"});
  EXPECT_TRUE(seen.empty()) << "no callback after the Watch is gone";
  // Destroying the Watch ends its subscriptions, but the members are removed only when the
  // microtasks run.
  platform::drainMicrotasks();
  EXPECT_FALSE(c.contains(lineScreenFamily("l1"))) << "its subscriptions no longer hold them";
  EXPECT_FALSE(c.contains(lineScreenFamily("l2")));
}

TEST_F(StateTest, WatchOnAFailedProviderThrowsAndKeepsNoSubscription) {
  testing_support::ErrorCapture capture;
  Container c;
  EXPECT_EQ(c.read(checkedLabelProvider), "n=0");
  // The label was good and now fails to rebuild, so the Watch below meets a stored failure and not
  // a provider that was never built.
  c.notifier(sourceProvider).set(-1);
  // Declared after the container, so it is destroyed first and can let go of its subscriptions
  // while the container still exists.
  Watch watch(c);
  int calls = 0;
  // The immediate first call needs a value, and getting it rethrows the stored error before the
  // callback can run.
  EXPECT_THROW(watch.watch(checkedLabelProvider, [&](const std::string&) { ++calls; }),
               std::runtime_error);
  EXPECT_EQ(watch.size(), 0u);
  // This change makes the provider good again. A subscription left behind would be called now, so
  // a count of zero shows that none was kept.
  c.notifier(sourceProvider).set(1);
  EXPECT_EQ(calls, 0);
  // Clearing a Watch that holds nothing is allowed.
  watch.clear();
}
