// The lines' providers over the real accounts, call control, history and
// centrals on a fake engine.
#include "src/features/lines/presentation/lines_controller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/async/main_context.h"
#include "src/features/account/data/account_repository.h"
#include "src/features/account/data/memory_secret_store.h"
#include "src/features/account/presentation/accounts_notifier.h"
#include "src/features/account/presentation/call_account.h"
#include "src/features/call/data/sip_engine_provider.h"
#include "src/features/call/presentation/sip_controller.h"
#include "src/features/centrals/data/centrals_notifier.h"
#include "src/features/history/data/call_history_notifier.h"
#include "tests/support/app_container.h"
#include "tests/support/fake_sip_engine.h"
#include "tests/support/run_loop.h"
#include "tests/support/test_lines.h"
#include "tests/velkira/storage/storage_test_env.h"

using namespace tavrin;
using testing_support::awaitTask;
using testing_support::FakeSipEngine;
using testing_support::lineModel;
using testing_support::StorageTestEnv;

using testing_support::settleApp;
using testing_support::useEngine;
using testing_support::useKeyringOnly;

namespace {

class LinesProvidersTest : public ::testing::Test {
 protected:
  LinesProvidersTest() {
    container = std::make_unique<platform::state::Container>();
    engine = std::make_shared<FakeSipEngine>();
    useEngine(*container, engine);
    useKeyringOnly(*container, keyring);
    Central north;
    north.id = "pbx-n";
    north.name = "Sede Norte";
    north.domain = "pbx";
    awaitTask(container->notifier(centralsProvider).save(north));
    awaitTask(container->notifier(callHistoryProvider).firstLoad());
    auto imported = container->notifier(accountsProvider)
                        .import({lineModel("a", {.label = "Zeta"}, {.centralId = "pbx-n"}),
                                 lineModel("b", {.label = "Alfa"}, {.centralId = "pbx-n"}),
                                 lineModel("c", {.domain = "otra", .label = "Medio"})},
                                {}, false);
    EXPECT_TRUE(awaitTask(imported).isSuccess());
    settleApp();
  }
  ~LinesProvidersTest() override {
    settleApp();
    container->dispose();
    platform::drainMicrotasks();
  }

  std::vector<std::string> visible() {
    std::vector<std::string> out;
    for (const auto& l : container->read(visibleLinesProvider)) out.push_back(l.account().id);
    return out;
  }
  template <typename P, typename V>
  void set(const P& provider, V value) {
    container->notifier(provider).set(std::move(value));
    platform::drainMicrotasks();
  }

  StorageTestEnv env;
  std::shared_ptr<MemorySecretStore> keyring = std::make_shared<MemorySecretStore>();
  std::shared_ptr<FakeSipEngine> engine;
  std::unique_ptr<platform::state::Container> container;
};

}  // namespace

TEST_F(LinesProvidersTest, StatusesFollowRegistrationsCallsHistoryAndTheDefaultLine) {
  const auto& statuses = [&]() -> const std::vector<LineStatus>& {
    return container->read(lineStatusesProvider);
  };
  ASSERT_EQ(statuses().size(), 3u);
  EXPECT_FALSE(statuses()[0].isDefault());

  engine->setRegistration("c", RegistrationState::registered());
  engine->setRegistration("a", RegistrationState::failed("403"));
  settleApp();
  EXPECT_EQ(statuses()[0].registration(), RegistrationState::failed("403"));
  EXPECT_TRUE(statuses()[2].isDefault());  // the only registered line

  auto ringing = engine->incomingCall("a", "sip:300@pbx");
  settleApp();
  ASSERT_EQ(statuses()[0].calls().size(), 1u);
  EXPECT_TRUE(statuses()[0].isRinging());
  engine->endCall(ringing.id);
  settleApp();
  EXPECT_TRUE(statuses()[0].calls().empty());
  ASSERT_TRUE(statuses()[0].lastCall());
  EXPECT_EQ(statuses()[0].lastCall()->callId(), ringing.id);
  EXPECT_FALSE(statuses()[1].lastCall());
}

TEST_F(LinesProvidersTest, VisibleLinesFollowQueryFilterSortTagAndCentral) {
  EXPECT_EQ(visible(), (std::vector<std::string>{"b", "c", "a"}));  // Alfa, Medio, Zeta
  set(lineQueryProvider, std::string("  NORTE"));
  EXPECT_EQ(visible(), (std::vector<std::string>{"b", "a"}));
  set(lineQueryProvider, std::string(""));
  set(centralFilterProvider, std::optional<std::string>("pbx-n"));
  EXPECT_EQ(visible(), (std::vector<std::string>{"b", "a"}));
  set(centralFilterProvider, std::optional<std::string>());

  engine->setRegistration("a", RegistrationState::registered());
  settleApp();
  set(lineFilterProvider, LineFilter::registered);
  EXPECT_EQ(visible(), (std::vector<std::string>{"a"}));
  set(lineFilterProvider, LineFilter::all);
  set(lineSortProvider, LineSort::status);
  EXPECT_EQ(visible(), (std::vector<std::string>{"a", "b", "c"}));  // registered first

  awaitTask(container->notifier(accountsProvider).addTag("c", "Guardia"));
  settleApp();
  set(lineTagProvider, std::optional<std::string>("Guardia"));
  EXPECT_EQ(visible(), (std::vector<std::string>{"c"}));

  set(sectionRequestProvider, std::optional<AppSection>(AppSection::dialer));
  EXPECT_EQ(container->read(sectionRequestProvider), AppSection::dialer);
}
