// The real engine against kamailio as a real registrar: what lands in its
// location table, and what dispose leaves there.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "tests/tavrin_linphone/engine_sandbox.h"
#include "tests/tavrin_linphone/kamailio_bindings.h"

using namespace tavrin;
using engine_test::bindingsOf;
using engine_test::EngineSandbox;
using engine_test::line;
using engine_test::RegistrationLog;
using ::testing::ElementsAre;
using testing_support::awaitTask;
using testing_support::Kamailio;
using testing_support::runFor;

// Both lines share one registrar and one password and are told apart by user name. The bindings
// are counted in kamailio's own location table, so the test checks what the registrar holds and
// not only what the engine reports.
TEST(EngineWithKamailio, TwoLinesBindAndDisposeRemovesBothBindings) {
  Kamailio kamailio("secreto");
  ASSERT_TRUE(kamailio.waitReady()) << kamailio.process().output();
  EngineSandbox sandbox;
  auto engine = sandbox.engine();
  RegistrationLog log(*engine);

  awaitTask(engine->registerAccount(line("ana", kamailio.port(), "ana"), "secreto"));
  awaitTask(engine->registerAccount(line("beto", kamailio.port(), "beto"), "secreto"));
  EXPECT_EQ(bindingsOf(kamailio, "ana"), 1) << kamailio.rpc("ul.dump");
  EXPECT_EQ(bindingsOf(kamailio, "beto"), 1);

  // The counts are read straight after this with no extra wait, so the task may finish only once
  // the registrar has dropped both bindings. Each goes from 1 to 0.
  awaitTask(engine->dispose());
  EXPECT_EQ(bindingsOf(kamailio, "ana"), 0) << kamailio.rpc("ul.dump");
  EXPECT_EQ(bindingsOf(kamailio, "beto"), 0);
  EXPECT_THAT(log.statesOf("ana"), ElementsAre("registering", "registered", "unregistered"));
  EXPECT_THAT(log.statesOf("beto"), ElementsAre("registering", "registered", "unregistered"));
  EXPECT_TRUE(log.ended);
}
