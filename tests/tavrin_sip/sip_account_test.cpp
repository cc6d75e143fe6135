/*
 * Checks how a SIP account is read from JSON, written back, and turned into the title and
 * addresses derived from it. The reading tests split in two: fixed examples for the defaults and
 * the full round trip, and a table whose rows either succeed, with selected fields compared, or
 * must throw the JSON library's type error. The remaining tests start from one minimal account and
 * change single fields. Nothing is shared between tests, so they can run in any order.
 */
#include "tavrin_sip/src/sip_account.h"

#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <string>
#include <vector>

using tavrin::SipAccount;
using tavrin::SipTransport;
using Json = nlohmann::json;

namespace {

// The id is set here, so text forms show "acc-1" and not the "default" that reading gives when the
// key is missing. Fields not named keep the struct's own initial values, such as an absent label
// and no tags.
SipAccount line(std::string domain = "pbx") {
  return SipAccount{.id = "acc-1", .domain = std::move(domain), .username = "100"};
}

}  // namespace

TEST(SipAccountJson, OnlyDomainAndUserNameGiveTheDefaults) {
  const SipAccount a = SipAccount::fromJson(Json::parse(R"({"domain":"pbx","username":"100"})"));
  EXPECT_EQ(a.id, "default");
  EXPECT_EQ(a.label, std::nullopt);
  EXPECT_TRUE(a.tags.empty());
  EXPECT_EQ(a.port, 5060);
  EXPECT_EQ(a.transport, SipTransport::udp);
  EXPECT_EQ(a.codecs, (std::vector<std::string>{"PCMU", "PCMA"}));
  EXPECT_EQ(a.authUsername, std::nullopt);
  EXPECT_EQ(a.displayName, std::nullopt);
  EXPECT_EQ(a.wsUrl, std::nullopt);

  // Every key, in the stored order, the absent ones as null.
  EXPECT_EQ(
      a.toJson().dump(),
      R"({"id":"default","label":null,"tags":[],"domain":"pbx","port":5060,"transport":"udp",)"
      R"("username":"100","authUsername":null,"displayName":null,"wsUrl":null,"codecs":["PCMU","PCMA"]})");
}

TEST(SipAccountJson, RoundTripKeepsEveryField) {
  SipAccount a{.id = "acc-7",
               .label = " Recepción ",
               .tags = {"ventas", "piso 2"},
               .domain = "10.0.0.5",
               .port = 5080,
               .transport = SipTransport::tls,
               .username = "201",
               .authUsername = "u201",
               .displayName = "Mostrador",
               .wsUrl = "wss://pbx/ws",
               .codecs = {"opus"}};
  const SipAccount b = SipAccount::fromJson(a.toJson());
  // Compared through toJson, so a field is covered only as far as the writer includes it. A new
  // field needs a key there before this test can notice its loss.
  EXPECT_EQ(b.toJson(), a.toJson());
  EXPECT_EQ(b.label, " Recepción ");  // read as it stands: no trimming, no case change
}

// Rows fill these members by position, so their order matters. The initializers let a row stop
// early, and whatever it leaves out stays empty.
struct ReadCase {
  const char* name{};
  const char* json{};
  bool fails{};
  // checked only when the read succeeds
  std::optional<SipTransport> transport{};
  std::optional<std::vector<std::string>> tags{};
  std::optional<int> port{};
};

class SipAccountReadTable : public ::testing::TestWithParam<ReadCase> {};

TEST_P(SipAccountReadTable, ReadsOrFailsWithATypeError) {
  const ReadCase& c = GetParam();
  // Parsed outside EXPECT_THROW: a typing mistake in a row's JSON raises a parse error here and
  // can't pass for the expected type error.
  const Json json = Json::parse(c.json);
  if (c.fails) {
    EXPECT_THROW(SipAccount::fromJson(json), nlohmann::json::type_error) << c.name;
    return;
  }
  const SipAccount a = SipAccount::fromJson(json);
  // An empty optional means "not compared", not "expected to be absent". The row with unknown keys
  // sets none of the three, so it only proves that the read doesn't throw.
  if (c.transport) {
    EXPECT_EQ(a.transport, *c.transport) << c.name;
  }
  if (c.tags) {
    EXPECT_EQ(a.tags, *c.tags) << c.name;
  }
  if (c.port) {
    EXPECT_EQ(a.port, *c.port) << c.name;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SipAccountReadTable,
    ::testing::Values(
        ReadCase{"transport in capitals gives udp",
                 R"({"domain":"d","username":"u","transport":"TCP"})", false, SipTransport::udp},
        ReadCase{"transport by exact name", R"({"domain":"d","username":"u","transport":"tcp"})",
                 false, SipTransport::tcp},
        ReadCase{"transport as a number gives udp",
                 R"({"domain":"d","username":"u","transport":1})", false, SipTransport::udp},
        ReadCase{"tags keep only their strings, in order",
                 R"({"domain":"d","username":"u","tags":["a",7,null,"b"]})", false, std::nullopt,
                 std::vector<std::string>{"a", "b"}},
        ReadCase{"null tags are empty", R"({"domain":"d","username":"u","tags":null})", false,
                 std::nullopt, std::vector<std::string>{}},
        ReadCase{"null port is 5060", R"({"domain":"d","username":"u","port":null})", false,
                 std::nullopt, std::nullopt, 5060},
        ReadCase{"unknown keys are ignored", R"({"domain":"d","username":"u","extra":{"x":1}})",
                 false},
        ReadCase{"port written as text", R"({"domain":"d","username":"u","port":"5060"})", true},
        ReadCase{"port with a fraction", R"({"domain":"d","username":"u","port":5060.5})", true},
        ReadCase{"port beyond an int", R"({"domain":"d","username":"u","port":99999999999})", true},
        ReadCase{"no user name", R"({"domain":"d"})", true},
        ReadCase{"null domain", R"({"domain":null,"username":"u"})", true},
        ReadCase{"id as a number", R"({"id":3,"domain":"d","username":"u"})", true},
        ReadCase{"label as a bool", R"({"domain":"d","username":"u","label":true})", true},
        ReadCase{"tags as text", R"({"domain":"d","username":"u","tags":"a,b"})", true},
        ReadCase{"codecs as text", R"({"domain":"d","username":"u","codecs":"PCMU"})", true},
        ReadCase{"a codec that is not text", R"({"domain":"d","username":"u","codecs":["PCMU",8]})",
                 true},
        ReadCase{"not an object", R"(["d","u"])", true}),
    [](const auto& info) {
      // GoogleTest accepts only letters, digits and underscores in these names and requires them
      // to be unique: "port written as text" becomes "port_written_as_text". Two rows whose names
      // differ only in punctuation would collide.
      std::string n = info.param.name;
      for (char& ch : n) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      }
      return n;
    });

TEST(SipAccountJson, ReadsOrderedJsonToo) {
  // ordered_json is a separate type from json, so the reader has to accept both. The user name
  // comes before the domain to show that key order is irrelevant, and null codecs give the default
  // pair, as a missing key does.
  nlohmann::ordered_json j{{"username", "100"}, {"domain", "pbx"}, {"codecs", nullptr}};
  const SipAccount a = SipAccount::fromJson(j);
  EXPECT_EQ(a.aor(), "sip:100@pbx");
  EXPECT_EQ(a.codecs, (std::vector<std::string>{"PCMU", "PCMA"}));
}

TEST(SipAccount, TitleFallsBackToTheAddressWhenTheLabelIsBlank) {
  SipAccount a = line();
  EXPECT_EQ(a.title(), "100@pbx");
  a.label = "   ";
  EXPECT_EQ(a.title(), "100@pbx");
  // Trimming for the title covers the no-break space and the tab as well as plain blanks. It
  // happens when the title is asked for, since reading keeps the label's blanks.
  a.label = "\u00a0 Recepción\t";
  EXPECT_EQ(a.title(), "Recepción");
}

TEST(SipAccount, TargetUri) {
  const SipAccount a = line("pbx");
  // Three levels of completion: a bare number is trimmed and gets scheme and domain, text with an
  // @ gets only the scheme, and text already starting with sip: or sips: is left as it is.
  EXPECT_EQ(a.targetUri(" 100 "), "sip:100@pbx");
  EXPECT_EQ(a.targetUri("100@otra"), "sip:100@otra");
  EXPECT_EQ(a.targetUri("sips:200@segura"), "sips:200@segura");
  EXPECT_EQ(a.targetUri("sip:300@x"), "sip:300@x");
  EXPECT_EQ(a.targetUri("SIP:100"),
            "sip:SIP:100@pbx");  // the scheme is recognised in lower case only
}

TEST(SipAccount, CopyWithReplacesOnlyTheTagsAndTextFormNamesTheLine) {
  SipAccount a = line();
  a.transport = SipTransport::tcp;
  a.label = "L";
  const SipAccount b = a.copyWith({"x"});
  EXPECT_EQ(b.tags, std::vector<std::string>{"x"});
  EXPECT_TRUE(a.tags.empty());
  // Takes the account by value, so clearing the tags leaves a and b intact. Comparing the rest as
  // JSON shows that the tags are the only written field that differs.
  auto withoutTags = [](SipAccount s) {
    s.tags.clear();
    return s.toJson();
  };
  EXPECT_EQ(withoutTags(b), withoutTags(a));
  EXPECT_EQ(b.toString(), "SipAccount(acc-1, sip:100@pbx, tcp)");
}
