/*
 * Checks how one call update is handed round to its listeners: stage by stage, past a cancelled
 * listener and on after one that throws. The fixture tests put a dispatcher straight on a fake
 * engine and collect what was heard in one shared vector, while the last test starts the real
 * services in a container. Each test drains the microtasks or settles the app before it checks, so
 * an update still on its way has landed.
 */
#include "src/features/call/data/call_update_dispatcher.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/async/main_context.h"
#include "src/features/call/presentation/sip_controller.h"
#include "src/features/history/data/call_history_notifier.h"
#include "tests/support/app_container.h"
#include "tests/support/error_capture.h"
#include "tests/support/fake_sip_engine.h"
#include "tests/velkira/storage/storage_test_env.h"

using namespace tavrin;
using testing_support::FakeSipEngine;
using testing_support::settleApp;
using testing_support::StorageTestEnv;

namespace {

struct DispatcherTest : ::testing::Test {
  // Members are built in the order they are declared, so the engine has to stand before the
  // dispatcher that takes it.
  std::shared_ptr<FakeSipEngine> engine = std::make_shared<FakeSipEngine>();
  CallUpdateDispatcher dispatcher{engine};
  std::vector<std::string> heard;

  // The callback writes through this into heard, as name, colon and call id, so one vector shows
  // both who was told and in what order.
  platform::Subscription record(CallUpdateStage stage, std::string name) {
    return dispatcher.listen(
        stage, [this, name](const SipCall& call) { heard.push_back(name + ":" + call.id); });
  }
};

TEST_F(DispatcherTest, StagesAreToldInTheirOrderWhateverTheOrderOfSubscription) {
  // The stages are subscribed in exactly the reverse of the expected order, so telling listeners
  // by subscription would put control first. Only the two history listeners share a stage, and
  // they keep the order in which they subscribed.
  auto control = record(CallUpdateStage::callControl, "control");
  auto modes = record(CallUpdateStage::lineModes, "modes");
  auto routing = record(CallUpdateStage::audioRouting, "routing");
  auto machine = record(CallUpdateStage::answeringMachine, "machine");
  auto history = record(CallUpdateStage::history, "history");
  auto secondHistory = record(CallUpdateStage::history, "history2");

  const auto call = engine->incomingCall("L1", "sip:100@pbx.example");
  platform::drainMicrotasks();

  EXPECT_EQ(heard, (std::vector<std::string>{"history:" + call.id, "history2:" + call.id,
                                             "machine:" + call.id, "routing:" + call.id,
                                             "modes:" + call.id, "control:" + call.id}));
}

TEST_F(DispatcherTest, ACancelledListenerIsNotToldEvenMidRound) {
  // Declared before the history listener because that lambda captures it by reference and cancels
  // it.
  platform::Subscription control = record(CallUpdateStage::callControl, "control");
  auto history = dispatcher.listen(CallUpdateStage::history, [&](const SipCall&) {
    heard.push_back("history");
    control.cancel();  // a service going away while the update is on its way
  });

  (void)engine->incomingCall("L1", "sip:100@pbx.example");
  platform::drainMicrotasks();

  // Control was still subscribed when the update arrived and its stage comes after history, so its
  // absence shows that a cancel counts within the running round.
  EXPECT_EQ(heard, (std::vector<std::string>{"history"}));
}

TEST_F(DispatcherTest, AFailingListenerIsReportedAndTheLaterStagesStillHear) {
  testing_support::ErrorCapture errors;
  auto failing = dispatcher.listen(CallUpdateStage::history,
                                   [](const SipCall&) { throw std::runtime_error("roto"); });
  auto control = record(CallUpdateStage::callControl, "control");

  const auto call = engine->incomingCall("L1", "sip:100@pbx.example");
  platform::drainMicrotasks();

  EXPECT_EQ(heard, (std::vector<std::string>{"control:" + call.id}));
  // An ASSERT, since the next line indexes the first error and must not run on an empty list.
  ASSERT_EQ(errors.errors.size(), 1u);
  EXPECT_NE(errors.errors[0].find("roto"), std::string::npos);
}

// The real services, started in the reverse of their order: when a call ends,
// the history already holds its entry while call control still shows the call.
TEST(CallUpdateOrder, TheHistoryHearsAnEndBeforeCallControlWhicheverStartsFirst) {
  StorageTestEnv env;
  auto engine = std::make_shared<FakeSipEngine>();
  platform::state::Container container;
  testing_support::useEngine(container, engine);
  container.read(sipControllerProvider);
  container.read(callHistoryProvider);
  settleApp();

  const auto call = engine->incomingCall("L1", "sip:100@pbx.example");
  settleApp();
  bool historyHadIt = false;
  bool controlStillHadIt = false;
  // The lineModes stage lies between history and callControl, so the probe looks at both services
  // at the one moment when the first has heard of the end and the second has not.
  auto probe = container.read(callUpdateDispatcherProvider)
                   ->listen(CallUpdateStage::lineModes, [&](const SipCall& update) {
                     // The update for the incoming call may pass here too; only the one that ends
                     // it says anything about the order.
                     if (!update.isOver()) return;
                     for (const auto& e : container.read(callHistoryProvider)) {
                       historyHadIt = historyHadIt || e.callId() == update.id;
                     }
                     controlStillHadIt =
                         container.read(sipControllerProvider).calls.count(update.id) != 0;
                   });
  (void)engine->endCall(call.id);
  settleApp();

  EXPECT_TRUE(historyHadIt);
  EXPECT_TRUE(controlStillHadIt);
  // Call control does drop the call in the end, so finding it in the probe was a matter of order
  // and not of a call that is never removed.
  EXPECT_TRUE(container.read(sipControllerProvider).calls.empty());
  // The probe's lambda refers to the container and to locals, so it is cancelled before the
  // container goes.
  probe.cancel();
  container.dispose();
  platform::drainMicrotasks();
}

}  // namespace
