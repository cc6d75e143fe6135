#include "src/features/outgoing/presentation/call_actions.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/async/main_context.h"
#include "src/features/account/data/account_repository.h"
#include "src/features/account/data/memory_secret_store.h"
#include "src/features/account/presentation/accounts_notifier.h"
#include "src/features/account/presentation/call_account.h"
#include "src/features/call/data/sip_engine_provider.h"
#include "src/features/call/presentation/sip_controller.h"
#include "src/features/call/presentation/toast_sink.h"
#include "src/features/outgoing/presentation/line_picker.h"
#include "tests/support/app_container.h"
#include "tests/support/fake_sip_engine.h"
#include "tests/support/run_loop.h"
#include "tests/support/test_lines.h"
#include "tests/velkira/storage/storage_test_env.h"
#include "velkira/src/storage/velkira_storage.h"

using namespace tavrin;
using testing_support::awaitTask;
using testing_support::FakeSipEngine;
using testing_support::lineModel;
using testing_support::StorageTestEnv;

using testing_support::settleApp;
using testing_support::useEngine;
using testing_support::useKeyringOnly;

namespace {

struct RecordingToasts : ToastSink {
  std::vector<std::pair<std::string, ToastType>> shown;
  void show(const std::string& message, ToastType type) override {
    shown.emplace_back(message, type);
  }
};

// Three lines a, b, c (in this order) on a fake engine, none registered at first.
class PlacementTest : public ::testing::Test {
 protected:
  PlacementTest() {
    build();
    auto imported = accounts().import({lineModel("a"), lineModel("b"), lineModel("c")}, {}, false);
    EXPECT_TRUE(awaitTask(imported).isSuccess());
    settleApp();
  }
  ~PlacementTest() override { teardown(); }

  void build() {
    container = std::make_unique<platform::state::Container>();
    engine = std::make_shared<FakeSipEngine>();
    useEngine(*container, engine);
    useKeyringOnly(*container, keyring);
    auto t = toasts;
    container->overrideWith(toastSinkProvider,
                            [t](platform::state::Ref&) { return std::shared_ptr<ToastSink>(t); });
  }
  void teardown() {
    settleApp();
    container->dispose();
    platform::drainMicrotasks();
  }

  AccountsNotifier& accounts() { return container->notifier(accountsProvider); }
  LastLineNotifier& lastLines() { return container->notifier(lastLineByNumberProvider); }
  const SipState& sip() { return container->read(sipControllerProvider); }

  // Registers exactly the given lines (the others unregistered).
  void registered(const std::vector<std::string>& lines) {
    for (const char* id : {"a", "b", "c"}) {
      bool on = std::find(lines.begin(), lines.end(), id) != lines.end();
      engine->setRegistration(
          id, on ? RegistrationState::registered() : RegistrationState::unregistered());
    }
    settleApp();
  }

  bool place(const std::string& number, std::optional<std::string> line) {
    auto placing = placeCall(screen, *container, number, std::move(line));
    bool placed = awaitTask(placing);
    settleApp();
    return placed;
  }

  std::optional<std::string> remembered(const std::string& number) {
    const auto& map = container->read(lastLineByNumberProvider);
    auto it = map.find(number);
    if (it == map.end()) return std::nullopt;
    return it->second;
  }

  std::vector<std::vector<std::string>> storedMap() {
    return StorageTestEnv::query(env.db("tavrin_settings.db"),
                                 std::string("SELECT value FROM velkira_settings WHERE key = '") +
                                     kLastLineByNumberKey + "'");
  }

  StorageTestEnv env;
  std::shared_ptr<MemorySecretStore> keyring = std::make_shared<MemorySecretStore>();
  std::shared_ptr<RecordingToasts> toasts = std::make_shared<RecordingToasts>();
  std::shared_ptr<int> screen = std::make_shared<int>(0);
  std::shared_ptr<FakeSipEngine> engine;
  std::unique_ptr<platform::state::Container> container;
};

}  // namespace

TEST_F(PlacementTest, ResolveTakesPreferredThenRememberedThenDefault) {
  struct Case {
    const char* name;
    std::vector<std::string> registered;
    std::optional<std::string> preferred;
    std::optional<std::string> remembered;  // for the number "200"
    std::optional<std::string> want;
  };
  const std::vector<Case> cases = {
      {"preferred wins over remembered", {"a", "b", "c"}, "c", "b", "c"},
      {"unregistered preferred: remembered", {"a", "b"}, "c", "b", "b"},
      {"no preferred: remembered", {"a", "b"}, std::nullopt, "b", "b"},
      {"neither registered: default", {"a"}, "c", "b", "a"},
      {"nothing remembered: default", {"b", "c"}, std::nullopt, std::nullopt, "b"},
      {"remembered line deleted: default", {"c"}, std::nullopt, "gone", "c"},
      {"no line registered", {}, "a", "b", std::nullopt},
  };
  awaitTask(lastLines().firstLoad());
  int n = 0;
  for (const auto& c : cases) {
    // Each case dials a number of its own, so no earlier pair answers for it.
    const std::string number = "20" + std::to_string(n++);
    registered(c.registered);
    if (c.remembered) lastLines().remember(number, *c.remembered);
    EXPECT_EQ(resolveCallLine(*container, number, c.preferred), c.want) << c.name;
  }
}

TEST_F(PlacementTest, TheOperatorsChosenDefaultLineIsTheFallback) {
  registered({"a", "b", "c"});
  container->notifier(selectedCallAccountIdProvider).select("c");
  EXPECT_EQ(resolveCallLine(*container, "200", std::string("nope")), "c");
}

TEST_F(PlacementTest, PlacesOnTheGivenLineAndRemembersIt) {
  registered({"a", "b"});
  EXPECT_TRUE(place("200", std::string("b")));
  EXPECT_EQ(engine->commandsOf("call"), (std::vector<std::string>{"call(200, b)"}));
  EXPECT_EQ(remembered("200"), "b");
  EXPECT_TRUE(toasts->shown.empty());
  // A history row of that number whose own line is registered still uses its line;
  // another number does not get the pair.
  EXPECT_EQ(resolveCallLine(*container, "200", std::string("a")), "a");
  EXPECT_EQ(resolveCallLine(*container, "200", std::nullopt), "b");
  EXPECT_EQ(resolveCallLine(*container, "2000", std::nullopt), "a");
}

TEST_F(PlacementTest, AnUnregisteredLineIsReplacedByTheDefaultWhichIsRemembered) {
  registered({"b", "c"});
  EXPECT_TRUE(place("300", std::string("a")));
  EXPECT_EQ(engine->commandsOf("call"), (std::vector<std::string>{"call(300, b)"}));
  EXPECT_EQ(remembered("300"), "b");
  engine->endCall(engine->activeCalls().front().id);
  settleApp();
  // No line given: the default line as well.
  EXPECT_TRUE(place("301", std::nullopt));
  EXPECT_EQ(engine->commandsOf("call").back(), "call(301, b)");
  EXPECT_EQ(remembered("301"), "b");
}

TEST_F(PlacementTest, WithoutARegisteredLineNothingIsAskedOfCallControl) {
  registered({});
  EXPECT_FALSE(place("200", std::string("a")));
  EXPECT_TRUE(engine->commandsOf("call").empty());
  ASSERT_EQ(toasts->shown.size(), 1u);
  EXPECT_EQ(toasts->shown[0].first, "No hay ninguna cuenta registrada");
  EXPECT_EQ(toasts->shown[0].second, ToastType::error);
  EXPECT_FALSE(remembered("200"));
}

TEST_F(PlacementTest, ARefusedCallIsToldWhileTheScreenLivesAndNotRemembered) {
  registered({"a"});
  struct Case {
    const char* name;
    bool screenGone;
    std::vector<std::string> toasts;
  };
  const std::vector<Case> cases = {
      {"screen shown", false, {"No se pudo llamar: No se pudo llamar a 200"}},
      {"screen gone", true, {}},
  };
  for (const auto& c : cases) {
    toasts->shown.clear();
    auto gate = engine->pauseNext("call");
    engine->failNext("call", "No se pudo llamar a 200");
    auto placing = placeCall(screen, *container, "200", std::string("a"));
    if (c.screenGone) screen.reset();
    gate.complete();
    EXPECT_FALSE(awaitTask(placing)) << c.name;
    settleApp();
    std::vector<std::string> shown;
    for (const auto& [message, type] : toasts->shown) {
      EXPECT_EQ(type, ToastType::error);
      shown.push_back(message);
    }
    EXPECT_EQ(shown, c.toasts) << c.name;
    EXPECT_FALSE(remembered("200")) << c.name;
  }
}

TEST_F(PlacementTest, ASecondCallOnADiallingLineGetsCallControlsMessage) {
  registered({"a"});
  EXPECT_TRUE(place("200", std::string("a")));  // stays in state calling
  EXPECT_FALSE(place("201", std::string("a")));
  ASSERT_EQ(toasts->shown.size(), 1u);
  EXPECT_EQ(toasts->shown[0].first, std::string("No se pudo llamar: ") + kLineAlreadyDialling);
  EXPECT_FALSE(remembered("201"));
}

TEST_F(PlacementTest, RememberingAKnownPairWritesNothing) {
  awaitTask(lastLines().firstLoad());
  lastLines().remember("200", "a");
  settleApp();
  ASSERT_EQ(storedMap().size(), 1u);
  // Change the row behind the store's back: only a new write would undo it.
  StorageTestEnv::query(
      env.db("tavrin_settings.db"),
      std::string("UPDATE velkira_settings SET value = 'sentinel' WHERE key = '") +
          kLastLineByNumberKey + "'");
  int notified = 0;
  auto sub =
      container->listen(lastLineByNumberProvider, [&](const auto&, const auto&) { ++notified; });
  lastLines().remember("200", "a");
  settleApp();
  EXPECT_EQ(storedMap()[0][0], "sentinel");
  EXPECT_EQ(notified, 0);
  lastLines().remember("200", "b");
  settleApp();
  EXPECT_NE(storedMap()[0][0], "sentinel");
  EXPECT_EQ(notified, 1);
}

TEST_F(PlacementTest, TheMapSurvivesARestartWithNumbersReadAsText) {
  awaitTask(VelkiraStorage::ensureInitialized());
  auto seeding =
      VelkiraStorage::setJson(kLastLineByNumberKey, VelkiraJson{{"100", "a"}, {"101", 7}});
  awaitTask(seeding);
  teardown();
  env.restart();
  build();
  // Remembered while the stored map is still being read: it wins over the
  // stored pair and the stored pairs are not lost by its write.
  lastLines().remember("100", "c");
  lastLines().remember("102", "b");
  awaitTask(lastLines().firstLoad());
  settleApp();
  EXPECT_EQ(remembered("100"), "c");
  EXPECT_EQ(remembered("101"), "7");
  EXPECT_EQ(remembered("102"), "b");

  teardown();
  env.restart();
  build();
  awaitTask(lastLines().firstLoad());
  EXPECT_EQ(remembered("100"), "c");
  EXPECT_EQ(remembered("101"), "7");
  EXPECT_EQ(remembered("102"), "b");
}

TEST_F(PlacementTest, AStoredValueThatIsNoMapLeavesItEmpty) {
  awaitTask(VelkiraStorage::ensureInitialized());
  auto seeding = VelkiraStorage::set<std::string>(kLastLineByNumberKey, "[1, 2]");
  awaitTask(seeding);
  teardown();
  env.restart();
  build();
  awaitTask(lastLines().firstLoad());
  EXPECT_TRUE(container->read(lastLineByNumberProvider).empty());
}

TEST_F(PlacementTest, ThePickerIsWhateverTheDialogInstalls) {
  // Nothing installed: nothing can be picked.
  EXPECT_EQ(awaitTask(showLinePicker(*container, std::string("a"))), std::nullopt);

  teardown();
  build();
  std::vector<std::optional<std::string>> proposed;
  container->overrideWith(linePickerProvider, [&proposed](platform::state::Ref&) -> LinePicker {
    return [&proposed](std::optional<std::string> line) {
      proposed.push_back(line);
      return platform::Task<std::optional<std::string>>::ready(std::string("b"));
    };
  });
  EXPECT_EQ(awaitTask(showLinePicker(*container, std::string("a"))), "b");
  EXPECT_EQ(proposed, (std::vector<std::optional<std::string>>{std::string("a")}));
}
