#include "platform/state/container.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/async/main_context.h"

using namespace platform::state;

namespace {

std::vector<std::string>& journal() {
  static std::vector<std::string> j;
  return j;
}

class CounterNotifier : public Notifier<int> {
 public:
  CounterNotifier() : Notifier<int>(0) {}
  void increment() { setState(state() + 1); }
  void set(int v) { setState(v); }

 protected:
  void onDispose() override { journal().push_back("dispose counter"); }
};

const NotifierProvider<CounterNotifier> counterProvider{"counterProvider", [](Ref& ref) {
                                                          journal().push_back("create counter");
                                                          ref.onDispose([] { journal().push_back("hook counter"); });
                                                          return std::make_shared<CounterNotifier>();
                                                        }};

const Provider<std::string> labelProvider{"labelProvider", [](Ref& ref) {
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

int autoCreations = 0;
const Provider<int> autoProvider{"autoProvider",
                                 [](Ref& ref) {
                                   ++autoCreations;
                                   ref.onDispose([] { journal().push_back("dispose auto"); });
                                   return autoCreations;
                                 },
                                 /*autoDispose=*/true};

class StateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    journal().clear();
    autoCreations = 0;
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
    EXPECT_EQ(c.createdNames(), (std::vector<std::string>{"constantProvider", "counterProvider", "labelProvider"}));
  }
  EXPECT_EQ(journal(), (std::vector<std::string>{"create constant", "create label", "create counter",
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
  c.notifier(counterProvider).increment();
  c.notifier(counterProvider).set(5);
  EXPECT_EQ(seen, (std::vector<std::string>{"a 0->1", "b 0->1", "a 1->5", "b 1->5"}));
}

TEST_F(StateTest, ChangeMadeByAListenerIsQueuedNotNested) {
  Container c;
  std::vector<std::string> seen;
  auto a = c.listen(counterProvider, [&](const int& p, const int& n) {
    seen.push_back("a " + std::to_string(p) + "->" + std::to_string(n));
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
  auto s = c.listen(labelProvider, [&](const std::string& p, const std::string& n) { changes.emplace_back(p, n); });
  c.notifier(counterProvider).increment();
  EXPECT_EQ(c.read(labelProvider), "n=1");
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0], (std::pair<std::string, std::string>{"n=0", "n=1"}));
  // The old value's dispose hook ran before the new one was built.
  EXPECT_EQ(journal(), (std::vector<std::string>{"create label", "create counter", "dispose label", "create label"}));
}

TEST_F(StateTest, FamilyGivesOneProviderPerKey) {
  Container c;
  EXPECT_EQ(c.read(greetingFamily("ana")), "hola ana");
  EXPECT_EQ(c.read(greetingFamily("luis")), "hola luis");
  EXPECT_EQ(&greetingFamily("ana"), &greetingFamily("ana"));
  EXPECT_EQ(c.createdNames().size(), 2u);
}

TEST_F(StateTest, AutoDisposeWhenNoLongerListened) {
  Container c;
  {
    auto s = c.listen(autoProvider, [](const int&, const int&) {});
    platform::drainMicrotasks();
    EXPECT_TRUE(c.contains(autoProvider));
  }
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
  EXPECT_THROW(c.overrideWith(constantProvider, [](Ref&) { return 1; }), std::logic_error);
}

TEST_F(StateTest, ListenerOutlivingTheContainerIsHarmless) {
  platform::Subscription s;
  {
    Container c;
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
      kept = std::make_shared<CounterNotifier>();
      return kept;
    });
    c.read(counterProvider);
    EXPECT_TRUE(kept->mounted());
  }
  EXPECT_FALSE(kept->mounted());
}
