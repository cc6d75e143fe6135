// The PBX addresses of the lines: what each line's central resolves to (by
// address or by a name the system's host file knows), by host alone, kept
// per line and current.
#include "tavrin_linphone/src/pbx_addresses.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>

#include <string>

#include "tests/support/run_loop.h"

using tavrin::PbxAddresses;
using tavrin::SipAccount;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing_support::awaitTask;

namespace {

SipAccount central(std::string domain, std::optional<std::string> wsUrl = std::nullopt) {
  SipAccount account;
  account.id = "l";
  account.domain = std::move(domain);
  account.wsUrl = std::move(wsUrl);
  return account;
}

sockaddr_storage sender(const char* host, int port) {
  sockaddr_storage storage{};
  auto& v4 = reinterpret_cast<sockaddr_in&>(storage);
  v4.sin_family = AF_INET;
  v4.sin_port = htons(static_cast<std::uint16_t>(port));
  inet_pton(AF_INET, host, &v4.sin_addr);
  return storage;
}

}  // namespace

TEST(PbxAddresses, ALinesHostsAreItsDomainAndItsWebSocketHost) {
  EXPECT_THAT(PbxAddresses::hostsOf(central("pbx.example.com")), ElementsAre("pbx.example.com"));
  EXPECT_THAT(PbxAddresses::hostsOf(central("pbx.example.com", "wss://ws.example.com:8089/ws")),
              ElementsAre("pbx.example.com", "ws.example.com"));
  EXPECT_THAT(PbxAddresses::hostsOf(central("10.0.0.7", "wss://10.0.0.7/ws")),
              ElementsAre("10.0.0.7"));
  EXPECT_THAT(PbxAddresses::hostsOf(central("10.0.0.7", "wss://[2001:db8::1]:443")),
              ElementsAre("10.0.0.7", "2001:db8::1"));
}

TEST(PbxAddresses, TrustsTheHostsOfTheLinesCentralsFromAnyPortUntilTheLineGoes) {
  PbxAddresses pbx;
  EXPECT_FALSE(pbx.trusts(sender("127.0.0.1", 5060))) << "no line, no PBX";

  awaitTask(pbx.resolve("numeric", central("10.0.0.7"), 2000));
  awaitTask(pbx.resolve("named", central("localhost"), 2000));
  EXPECT_THAT(pbx.addressesOf("numeric"), ElementsAre("10.0.0.7"));
  EXPECT_THAT(pbx.addressesOf("named"), ElementsAre("127.0.0.1"));
  EXPECT_TRUE(pbx.trusts(sender("10.0.0.7", 5060)));
  EXPECT_TRUE(pbx.trusts(sender("10.0.0.7", 40123)));
  EXPECT_TRUE(pbx.trusts(sender("127.0.0.1", 5080)));
  EXPECT_FALSE(pbx.trusts(sender("127.0.0.2", 5060)));
  EXPECT_FALSE(pbx.trusts(sender("10.0.0.8", 5060)));

  pbx.forget("named");
  EXPECT_FALSE(pbx.trusts(sender("127.0.0.1", 5080)));
  EXPECT_TRUE(pbx.trusts(sender("10.0.0.7", 5060)));
}

TEST(PbxAddresses, ALinesNewCentralReplacesItsOldOneAndAnOlderLookUpLandsNowhere) {
  PbxAddresses pbx;
  auto older = pbx.resolve("l", central("localhost"), 2000);
  auto newer = pbx.resolve("l", central("10.0.0.7"), 2000);
  awaitTask(older);
  awaitTask(newer);
  EXPECT_THAT(pbx.addressesOf("l"), ElementsAre("10.0.0.7"));
  EXPECT_FALSE(pbx.trusts(sender("127.0.0.1", 5060)));

  // Forgotten while its look-up runs: nothing comes back.
  auto forgotten = pbx.resolve("l", central("localhost"), 2000);
  pbx.forget("l");
  awaitTask(forgotten);
  EXPECT_THAT(pbx.addressesOf("l"), IsEmpty());
}
