#include "src/features/lines/data/line_modes_repository.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/state/container.h"
#include "src/features/autoanswer/data/auto_answer_repository.h"
#include "tests/support/run_loop.h"
#include "tests/velkira/storage/storage_test_env.h"
#include "velkira/src/storage/velkira_storage.h"

using namespace tavrin;
using testing::ElementsAre;
using testing::IsEmpty;
using testing_support::awaitTask;
using testing_support::StorageTestEnv;

namespace {

// What is stored under a key, "" when nothing is.
std::string stored(const char* key) {
  auto value = awaitTask(VelkiraStorage::getJson(key));
  return value ? value->dump() : "";
}

// Seeds a key as an earlier run left it, then starts the next run.
void seed(StorageTestEnv& env, const char* key, const char* json) {
  awaitTask(VelkiraStorage::setJson(key, VelkiraJson::parse(json)));
  env.restart();
}

// A greeting library the test can change (the real one has no operations yet).
class TestGreetings : public GreetingsNotifier {
 public:
  using GreetingsNotifier::GreetingsNotifier;
  void put(GreetingLibrary library) { setState(std::move(library)); }
};

GreetingLibrary withGeneralGreeting() {
  return GreetingLibrary{{Greeting{"gr-1", "Fuera de horario", "/tmp/gr-1.wav", {}}}, "gr-1"};
}

// A container whose greeting library the test controls.
class LineModesContainer : public ::testing::Test {
 protected:
  LineModesContainer() {
    container.overrideWith(greetingsProvider, [this](platform::state::Ref&) {
      greetings = std::make_shared<TestGreetings>();
      return greetings;
    });
  }
  ~LineModesContainer() override {
    container.dispose();
    StorageTestEnv::settle();
  }

  void machineOn(const std::string& lineId, bool on) {
    auto& machines = container.notifier(autoAnswerProvider);
    awaitTask(machines.save(lineId, machines.of(lineId).copyWith({.enabled = on})));
  }
  void storeMode(const std::string& lineId, LineMode mode) {
    awaitTask(container.notifier(lineModesProvider).set(lineId, mode));
  }
  LineMode modeOf(const std::string& lineId) { return container.read(lineModeProvider(lineId)); }

  StorageTestEnv env;
  platform::state::Container container;
  std::shared_ptr<TestGreetings> greetings;
};

}  // namespace

// ---------------------------------------------------------------- the mode of a line

TEST_F(LineModesContainer, TheModeOfALineFromItsStoredModeMachineAndGreeting) {
  struct Case {
    const char* name;
    std::optional<LineMode> stored;
    bool machine;
    bool greeting;
    LineMode expected;
  };
  const Case cases[] = {
      {"nothing", std::nullopt, false, false, LineMode::normal},
      {"a stored mode beats an enabled machine", LineMode::doNotDisturb, true, true,
       LineMode::doNotDisturb},
      {"stored auto-answer", LineMode::autoAnswer, false, false, LineMode::autoAnswer},
      {"stored silent answer, machine on", LineMode::silentAnswer, true, true,
       LineMode::silentAnswer},
      {"an enabled machine with a greeting", std::nullopt, true, true, LineMode::answeringMachine},
      {"an enabled machine without a greeting", std::nullopt, true, false, LineMode::normal},
      {"a greeting, machine off", std::nullopt, false, true, LineMode::normal},
      {"a stored answering machine wins over the configuration", LineMode::answeringMachine, false,
       false, LineMode::answeringMachine},
  };
  container.read(greetingsProvider);
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string line = "acc-" + std::to_string(n++);
    if (c.stored) storeMode(line, *c.stored);
    machineOn(line, c.machine);
    greetings->put(c.greeting ? withGeneralGreeting() : GreetingLibrary{});
    EXPECT_EQ(modeOf(line), c.expected);
  }
}

TEST_F(LineModesContainer, TheModeFollowsTheGreetingAndTheMachineAsTheyChange) {
  machineOn("acc-1", true);
  EXPECT_EQ(modeOf("acc-1"), LineMode::normal);  // no greeting yet
  greetings->put(withGeneralGreeting());
  EXPECT_EQ(modeOf("acc-1"), LineMode::answeringMachine);
  machineOn("acc-1", false);
  EXPECT_EQ(modeOf("acc-1"), LineMode::normal);
  storeMode("acc-1", LineMode::autoHangup);
  EXPECT_EQ(modeOf("acc-1"), LineMode::autoHangup);
  storeMode("acc-1", LineMode::normal);
  EXPECT_EQ(modeOf("acc-1"), LineMode::normal);
}

// ---------------------------------------------------------------- setLineMode

TEST_F(LineModesContainer, SetLineModeStoresTheModeAndSwitchesTheMachine) {
  struct Case {
    const char* name;
    std::optional<LineMode> before;
    bool machineBefore;
    bool greeting;
    LineMode chosen;
    bool result;
    const char* storedModes;  // tavrin_line_modes afterwards
    bool machineAfter;
    LineMode modeAfter;
  };
  const Case cases[] = {
      {"the answering machine without a greeting changes nothing", LineMode::doNotDisturb, false,
       false, LineMode::answeringMachine, false, R"({"acc-1":"doNotDisturb"})", false,
       LineMode::doNotDisturb},
      {"the answering machine clears the stored mode and switches the machine on",
       LineMode::doNotDisturb, false, true, LineMode::answeringMachine, true, "{}", true,
       LineMode::answeringMachine},
      {"normal switches the machine off", std::nullopt, true, true, LineMode::normal, true, "{}",
       false, LineMode::normal},
      {"another mode switches the machine off", std::nullopt, true, true, LineMode::autoAnswer,
       true, R"({"acc-1":"autoAnswer"})", false, LineMode::autoAnswer},
      {"a mode on a line whose machine is off", LineMode::autoAnswer, false, false,
       LineMode::silentAnswer, true, R"({"acc-1":"silentAnswer"})", false, LineMode::silentAnswer},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    storeMode("acc-1", c.before.value_or(LineMode::normal));
    machineOn("acc-1", c.machineBefore);
    container.read(greetingsProvider);
    greetings->put(c.greeting ? withGeneralGreeting() : GreetingLibrary{});

    EXPECT_EQ(awaitTask(setLineMode(container, "acc-1", c.chosen)), c.result);
    EXPECT_EQ(stored(kLineModesKey), c.storedModes);
    EXPECT_EQ(container.notifier(autoAnswerProvider).of("acc-1").enabled, c.machineAfter);
    EXPECT_EQ(modeOf("acc-1"), c.modeAfter);
  }
}

TEST_F(LineModesContainer, SetLineModeLeavesAnUnchangedMachineUnsaved) {
  storeMode("acc-1", LineMode::doNotDisturb);
  EXPECT_TRUE(awaitTask(setLineMode(container, "acc-1", LineMode::autoHangup)));
  // The machine was already off: no configuration was written for the line.
  EXPECT_THAT(container.read(autoAnswerProvider), IsEmpty());
}

// ---------------------------------------------------------------- stored modes

TEST(LineModesNotifier, StoresNamesAndNormalRemovesTheLine) {
  StorageTestEnv env;
  auto modes = LineModesNotifier::create();
  StorageTestEnv::settle();
  auto write = modes->set("acc-2", LineMode::doNotDisturb);
  EXPECT_EQ(modes->state().at("acc-2"), LineMode::doNotDisturb);  // before the write finished
  awaitTask(write);
  awaitTask(modes->set("acc-1", LineMode::silentAnswer));
  EXPECT_EQ(stored(kLineModesKey), R"({"acc-2":"doNotDisturb","acc-1":"silentAnswer"})");
  awaitTask(modes->set("acc-2", LineMode::normal));
  EXPECT_EQ(stored(kLineModesKey), R"({"acc-1":"silentAnswer"})");

  // The next run reads it back.
  env.restart();
  auto next = LineModesNotifier::create();
  ASSERT_TRUE(testing_support::runUntil([&] { return !next->state().empty(); }));
  EXPECT_EQ(next->state().size(), 1u);
  EXPECT_EQ(next->state().at("acc-1"), LineMode::silentAnswer);
}

TEST(LineModesNotifier, LoadKeepsOnlyEntriesThatNameAMode) {
  StorageTestEnv env;
  seed(env, kLineModesKey,
       R"({"a":"autoHangup","b":"loud","c":3,"d":"answeringMachine","e":"normal"})");
  auto modes = LineModesNotifier::create();
  ASSERT_TRUE(testing_support::runUntil([&] { return !modes->state().empty(); }));
  ASSERT_EQ(modes->state().size(), 3u);
  EXPECT_EQ(modes->state().at("a"), LineMode::autoHangup);
  EXPECT_EQ(modes->state().at("d"), LineMode::answeringMachine);
  EXPECT_EQ(modes->state().at("e"), LineMode::normal);
}

TEST(LineModesNotifier, AChangeBeforeTheLoadFinishedSurvivesIt) {
  struct Case {
    const char* name;
    LineMode chosen;
    const char* storedAfter;
  };
  // Even normal, which leaves the map as empty as before the load, is the operator's choice.
  const Case cases[] = {
      {"another line's mode", LineMode::autoAnswer, R"({"b":"autoAnswer"})"},
      {"normal", LineMode::normal, "{}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StorageTestEnv env;
    seed(env, kLineModesKey, R"({"a":"doNotDisturb"})");
    auto modes = LineModesNotifier::create();
    ASSERT_FALSE(VelkiraStorage::isInitialized()) << "the load must still be running";
    auto write = modes->set(c.chosen == LineMode::normal ? "a" : "b", c.chosen);
    StorageTestEnv::settle();
    awaitTask(write);
    EXPECT_EQ(modes->state().count("a"), 0u);
    EXPECT_EQ(stored(kLineModesKey), c.storedAfter);
  }
}

TEST(LineModesNotifier, ADisposedHolderTakesNothingFromItsLoad) {
  StorageTestEnv env;
  seed(env, kLineModesKey, R"({"a":"doNotDisturb"})");
  auto modes = LineModesNotifier::create();
  modes->dispose();
  StorageTestEnv::settle();
  EXPECT_THAT(modes->state(), IsEmpty());
}

// ---------------------------------------------------------------- visible actions

TEST(VisibleLineActionsNotifier, FourActionsByDefaultAndTheWholeSetStored) {
  StorageTestEnv env;
  platform::state::Container container;
  auto& actions = container.notifier(visibleLineActionsProvider);
  StorageTestEnv::settle();
  EXPECT_THAT(actions.state(), ElementsAre(LineAction::call, LineAction::doNotDisturb,
                                           LineAction::answeringMachine, LineAction::audioProfile));
  awaitTask(actions.setVisible(LineAction::edit, true));
  awaitTask(actions.setVisible(LineAction::doNotDisturb, false));
  awaitTask(actions.setVisible(LineAction::edit, true));  // already shown: no duplicate
  EXPECT_EQ(stored(kLineActionsKey),
            R"({"visible":["call","answeringMachine","audioProfile","edit"]})");
  container.dispose();
}

TEST(VisibleLineActionsNotifier, TheStoredListKeepsTheOrderTheActionsWereShownIn) {
  // Loaded in the stored order; a shown action goes last, also one shown again.
  StorageTestEnv env;
  seed(env, kLineActionsKey, R"({"visible":["select","autoHangup","call"]})");
  auto actions = VisibleLineActionsNotifier::create();
  StorageTestEnv::settle();
  EXPECT_THAT(actions->state(),
              ElementsAre(LineAction::select, LineAction::autoHangup, LineAction::call));
  awaitTask(actions->setVisible(LineAction::edit, true));
  awaitTask(actions->setVisible(LineAction::select, false));
  awaitTask(actions->setVisible(LineAction::doNotDisturb, true));
  awaitTask(actions->setVisible(LineAction::select, true));
  EXPECT_EQ(stored(kLineActionsKey),
            R"({"visible":["autoHangup","call","edit","doNotDisturb","select"]})");

  env.restart();
  auto next = VisibleLineActionsNotifier::create();
  StorageTestEnv::settle();
  EXPECT_THAT(next->state(), ElementsAre(LineAction::autoHangup, LineAction::call, LineAction::edit,
                                         LineAction::doNotDisturb, LineAction::select));
}

TEST(VisibleLineActionsNotifier, LoadTakesTheNamedActionsOnly) {
  struct Case {
    const char* stored;
    LineActionSet expected;
  };
  const Case cases[] = {
      {R"({"visible":[]})", {}},
      {R"({"visible":["select","bogus",4,"autoHangup"]})",
       {LineAction::select, LineAction::autoHangup}},
      {R"({"visible":"call"})", VisibleLineActionsNotifier::defaults()},
      {R"({"shown":["edit"]})", VisibleLineActionsNotifier::defaults()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    StorageTestEnv env;
    seed(env, kLineActionsKey, c.stored);
    auto actions = VisibleLineActionsNotifier::create();
    StorageTestEnv::settle();
    EXPECT_EQ(actions->state(), c.expected);
  }
}

// ---------------------------------------------------------------- one call at a time

TEST(AutoAnswerOneAtATimeNotifier, StoredAsAnObjectAndReadBack) {
  StorageTestEnv env;
  auto flag = AutoAnswerOneAtATimeNotifier::create();
  StorageTestEnv::settle();
  EXPECT_FALSE(flag->state());
  awaitTask(flag->set(true));
  EXPECT_EQ(stored(kAutoOneAtATimeKey), R"({"enabled":true})");

  env.restart();
  auto next = AutoAnswerOneAtATimeNotifier::create();
  ASSERT_TRUE(testing_support::runUntil([&] { return next->state(); }));

  // A value that is not a boolean leaves the default.
  seed(env, kAutoOneAtATimeKey, R"({"enabled":"yes"})");
  auto malformed = AutoAnswerOneAtATimeNotifier::create();
  StorageTestEnv::settle();
  EXPECT_FALSE(malformed->state());
}
