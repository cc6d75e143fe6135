// The peers themselves: the registrar scenario accepts the right credentials
// and refuses wrong ones, checked with sipp on both sides.
#include <gtest/gtest.h>

#include "tests/support/peer_process.h"

using testing_support::Sipp;
using testing_support::SippOptions;

// The registrar expects "secreto" in both rows and only the client's password changes, so the exit
// status depends on that alone.
TEST(SippRegistrar, AcceptsTheRightCredentialsAndRefusesWrongOnes) {
  struct Case {
    const char* password;
    bool accepted;
  } cases[] = {{"secreto", true}, {"otra", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.password);
    // Built before the client, which needs its port, and anew for each case so that no state
    // passes from one registration to the next.
    Sipp registrar({.scenario = "registrar_auth.xml",
                    .keys = {{"user", "alice"}, {"password", "secreto"}, {"realm", "tavrin.test"}}});
    Sipp client({.scenario = "client_register.xml",
                 .remote = "127.0.0.1:" + std::to_string(registrar.port()),
                 .extra = {"-s", "alice", "-au", "alice", "-ap", c.password, "-m", "1", "-recv_timeout", "3000"}});
    // The client makes one call and gives up on a silent peer after 3000 ms, so 15000 ms leaves it
    // room to end by itself.
    const int status = client.process().waitExit(15000);
    if (c.accepted) {
      EXPECT_EQ(status, 0) << client.process().output();
    } else {
      EXPECT_NE(status, 0);
    }
  }
}

TEST(KamailioRegistrar, ChallengesAndAcceptsTheSharedPassword) {
  testing_support::Kamailio kamailio("secreto");
  // A client started before the server listens would fail with either password, and the refused
  // case would then pass for the wrong reason.
  ASSERT_TRUE(kamailio.waitReady()) << kamailio.process().output();
  struct Case {
    const char* password;
    bool accepted;
  } cases[] = {{"secreto", true}, {"otra", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.password);
    Sipp client({.scenario = "client_register.xml",
                 .remote = "127.0.0.1:" + std::to_string(kamailio.port()),
                 .extra = {"-s", "bob", "-au", "bob", "-ap", c.password, "-m", "1", "-recv_timeout", "3000"}});
    const int status = client.process().waitExit(15000);
    if (c.accepted) {
      // Both outputs are printed, since a failed registration may be explained on either side.
      EXPECT_EQ(status, 0) << client.process().output() << kamailio.process().output();
    } else {
      EXPECT_NE(status, 0);
    }
  }
}
