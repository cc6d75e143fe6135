/*
 * Pins down what a Central shows, stores and hands to an account. The title and address are
 * checked as display text, the JSON form both as exact text and through a round trip, and reading
 * is split into values that fall back to a default and values that throw. applyTo and
 * sameConnection are tested together: an account that has just taken a central's connection must
 * count as being on it.
 */
#include "src/features/centrals/domain/central.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tavrin;
using Json = nlohmann::ordered_json;

namespace {

Central pbx1() {
  Central c;
  c.id = "pbx-1";
  c.domain = "pbx1";
  c.port = 5060;
  c.transport = SipTransport::udp;
  return c;
}

}  // namespace

TEST(Central, TitleAndAddress) {
  Central c = pbx1();
  EXPECT_EQ(c.title(), "pbx1");
  c.name = "   ";
  EXPECT_EQ(c.title(), "pbx1") << "a blank name falls back to the domain";
  c.name = "\u00a0\u3000\t";
  EXPECT_EQ(c.title(), "pbx1") << "pasted no-break and ideographic spaces are blank too";
  c.name = "  Oficina\u00a0";
  EXPECT_EQ(c.title(), "Oficina");
  EXPECT_EQ(c.address(), "pbx1:5060 · UDP");
  c.port = 5061;
  c.transport = SipTransport::tls;
  EXPECT_EQ(c.address(), "pbx1:5061 · TLS");
}

TEST(Central, JsonFormAndReading) {
  Central c = pbx1();
  // The comparison is on text, so the order of the keys counts as well as their values. An unset
  // name or wsUrl is left out, not written as null.
  EXPECT_EQ(c.toJson().dump(), R"({"id":"pbx-1","domain":"pbx1","port":5060,"transport":"udp"})");
  c.name = "Oficina";
  c.transport = SipTransport::wss;
  c.wsUrl = "wss://pbx1/ws";
  EXPECT_EQ(c.toJson().dump(),
            R"({"id":"pbx-1","name":"Oficina","domain":"pbx1","port":5060,"transport":"wss",)"
            R"("wsUrl":"wss://pbx1/ws"})");
  EXPECT_EQ(Central::fromJson(c.toJson()), c);

  struct Case {
    const char* json;
    int port;
    SipTransport transport;
  };
  // A missing or null port gives 5060, and an unknown transport gives udp. The match on transport
  // is case-sensitive: "TCP" reads as udp, "tcp" as tcp.
  const std::vector<Case> defaults = {
      {R"({"id":"a","domain":"d"})", 5060, SipTransport::udp},
      {R"({"id":"a","domain":"d","port":null,"transport":"sctp"})", 5060, SipTransport::udp},
      {R"({"id":"a","domain":"d","port":7000,"transport":"TCP"})", 7000, SipTransport::udp},
      {R"({"id":"a","domain":"d","port":7000,"transport":"tcp","name":null})", 7000,
       SipTransport::tcp},
  };
  for (const auto& d : defaults) {
    const Central read = Central::fromJson(Json::parse(d.json));
    EXPECT_EQ(read.port, d.port) << d.json;
    EXPECT_EQ(read.transport, d.transport) << d.json;
    EXPECT_EQ(read.name, std::nullopt) << d.json;
  }

  // A value of the wrong type is refused, not replaced by a default: the port "5060" as text
  // throws, while a null port falls back to 5060. A missing id throws too.
  for (const char* bad :
       {R"({"id":"a","domain":"d","port":"5060"})", R"({"domain":"d"})", R"({"id":1,"domain":"d"})",
        R"({"id":"a","domain":"d","name":3})", R"({"id":"a","domain":"d","wsUrl":true})"}) {
    EXPECT_THROW(Central::fromJson(Json::parse(bad)), nlohmann::json::exception) << bad;
  }
}

TEST(Central, ApplyToAndSameConnection) {
  // The account's own fields are filled so that losing one in applyTo would show, and its old
  // domain, port, transport and URL all differ from the central's.
  SipAccount account;
  account.id = "acc-1";
  account.label = "Recepción";
  account.tags = {"ventas"};
  account.username = "100";
  account.authUsername = "auth100";
  account.displayName = "Ana";
  account.codecs = {"opus"};
  account.domain = "old";
  account.port = 5080;
  account.transport = SipTransport::wss;
  account.wsUrl = "wss://old/ws";

  Central c = pbx1();
  c.transport = SipTransport::tcp;
  const SipAccount applied = c.applyTo(account);
  EXPECT_EQ(applied.domain, "pbx1");
  EXPECT_EQ(applied.port, 5060);
  EXPECT_EQ(applied.transport, SipTransport::tcp);
  EXPECT_EQ(applied.wsUrl, std::nullopt) << "a central without a gateway URL clears the account's";
  EXPECT_EQ(applied.id, "acc-1");
  EXPECT_EQ(applied.label, account.label);
  EXPECT_EQ(applied.tags, account.tags);
  EXPECT_EQ(applied.username, "100");
  EXPECT_EQ(applied.authUsername, account.authUsername);
  EXPECT_EQ(applied.displayName, account.displayName);
  EXPECT_EQ(applied.codecs, account.codecs);

  EXPECT_TRUE(c.sameConnection(applied));
  SipAccount other = applied;
  // Case and outer blanks in the domain do not make another connection.
  other.domain = " PBX1 ";
  EXPECT_TRUE(c.sameConnection(other));
  other.transport = SipTransport::udp;
  EXPECT_FALSE(c.sameConnection(other));
  // Starts again from applied, because other still carries udp; now the port is the only
  // difference.
  other = applied;
  other.port = 5061;
  EXPECT_FALSE(c.sameConnection(other));
}

TEST(Central, EmptyHasATimeStampedId) {
  const Central c = Central::empty();
  ASSERT_EQ(c.id.rfind("pbx-", 0), 0u);
  // More than 14 characters means at least 11 after "pbx-".
  EXPECT_GT(c.id.size(), 14u);
  EXPECT_EQ(c.domain, "");
  EXPECT_EQ(c.port, 5060);
  EXPECT_EQ(c.transport, SipTransport::udp);
  EXPECT_EQ(c.name, std::nullopt);
  EXPECT_EQ(c.wsUrl, std::nullopt);
}
