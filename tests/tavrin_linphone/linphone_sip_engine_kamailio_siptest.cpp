// The real engine against kamailio as a real registrar: what lands in its
// location table, and what dispose leaves there.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "tests/tavrin_linphone/engine_sandbox.h"

using namespace tavrin;
using engine_test::EngineSandbox;
using engine_test::line;
using engine_test::RegistrationLog;
using ::testing::ElementsAre;
using testing_support::awaitTask;
using testing_support::Kamailio;
using testing_support::runFor;

namespace {

// How many bindings of the location table name a line's Contact parameter.
int bindingsOf(Kamailio& kamailio, const std::string& accountId) {
  const std::string dump = kamailio.rpc("ul.dump");
  const std::string needle = ";zline=" + LinphoneSipEngine::lineParamValue(accountId);
  int count = 0;
  for (std::size_t at = dump.find(needle); at != std::string::npos;
       at = dump.find(needle, at + 1)) {
    const char next = at + needle.size() < dump.size() ? dump[at + needle.size()] : ';';
    if (next == ';' || next == '>' || next == '\n') ++count;
  }
  return count;
}

}  // namespace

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

  awaitTask(engine->dispose());
  EXPECT_EQ(bindingsOf(kamailio, "ana"), 0) << kamailio.rpc("ul.dump");
  EXPECT_EQ(bindingsOf(kamailio, "beto"), 0);
  EXPECT_THAT(log.statesOf("ana"), ElementsAre("registering", "registered", "unregistered"));
  EXPECT_THAT(log.statesOf("beto"), ElementsAre("registering", "registered", "unregistered"));
  EXPECT_TRUE(log.ended);
}
