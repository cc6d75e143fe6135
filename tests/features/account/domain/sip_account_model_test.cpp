/*
 * Checks how a line's record is written to JSON and read back, which gaps reading forgives and
 * which it refuses, what a copy keeps, and which table the record lives in. The small helpers
 * build the inputs: a fixed time, a minimal account, parsed JSON text. Tests that compare with the
 * current time hold a ManualClock first, so that now stands still unless they advance it.
 */
#include "src/features/account/domain/sip_account_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/async/clock.h"
#include "platform/async/manual_clock.h"

using tavrin::SipAccount;
using tavrin::SipAccountModel;

namespace {

// The parse result is dereferenced unchecked, so pass only text that tryParse accepts.
VelkiraDateTime at(const char* iso) {
  return *VelkiraDateTime::tryParse(iso);
}

// Domain and username are set because a record without either is refused on reading; fields not
// set here keep their defaults.
SipAccount accountLine(const std::string& id) {
  SipAccount a;
  a.id = id;
  a.domain = "pbx.example.org";
  a.username = "101";
  return a;
}

VelkiraJson stored(const char* text) {
  return VelkiraJson::parse(text);
}

// Keeps the order in which the object yields its members. The order expected below is not
// alphabetical, so that check also rests on VelkiraJson keeping members as they were inserted.
std::vector<std::string> keysOf(const VelkiraJson& j) {
  std::vector<std::string> keys;
  for (const auto& [k, v] : j.items()) keys.push_back(k);
  return keys;
}

}  // namespace

TEST(SipAccountModel, WritesItsMembersInOrderAndCentralIdOnlyWhenSet) {
  // One time ends in milliseconds and the other in microseconds, so the checks below see three and
  // six fraction digits written back unchanged.
  SipAccountModel withCentral(accountLine("acc-1"), false, "pbx-7", at("2025-01-02T03:04:05.006"),
                              at("2025-02-03T04:05:06.007008"));
  const VelkiraJson j = withCentral.toJson();
  EXPECT_EQ(keysOf(j), (std::vector<std::string>{"id", "account", "autoRegister", "centralId",
                                                 "createdAt", "updatedAt"}));
  EXPECT_EQ(j["id"], "acc-1");
  EXPECT_EQ(j["account"], accountLine("acc-1").toJson());
  EXPECT_EQ(j["autoRegister"], false);
  EXPECT_EQ(j["centralId"], "pbx-7");
  EXPECT_EQ(j["createdAt"], "2025-01-02T03:04:05.006");
  EXPECT_EQ(j["updatedAt"], "2025-02-03T04:05:06.007008");

  // Without a central the member is left out altogether, not written as null.
  SipAccountModel withoutCentral(accountLine("acc-2"), true, std::nullopt);
  EXPECT_FALSE(withoutCentral.toJson().contains("centralId"));
  EXPECT_EQ(withoutCentral.id(), "acc-2");
}

TEST(SipAccountModel, ReadsBackWhatItWrote) {
  SipAccount a = accountLine("acc-1");
  a.label = "Recepción";
  a.tags = {"frente"};
  a.transport = tavrin::SipTransport::tls;
  SipAccountModel original(a, false, "pbx-1", at("2024-12-31T23:59:59.999"),
                           at("2025-01-01T00:00:00.000001"));
  const SipAccountModel read = SipAccountModel::fromJson(original.toJson());
  // Comparing the two JSON forms covers each member that is written, so a field lost in reading
  // shows up without its own check.
  EXPECT_EQ(read.toJson(), original.toJson());
  EXPECT_TRUE(read.createdAt() == original.createdAt());
  EXPECT_EQ(read.account().label, a.label);
}

TEST(SipAccountModel, ForgivingReads) {
  // Must exist before now is taken and live through the loop: the times are compared for equality,
  // which a running clock would break.
  platform::ManualClock clock;
  const VelkiraDateTime now = VelkiraDateTime::now();
  struct Case {
    const char* name;
    const char* json;
    std::string id;
    bool autoRegister;
    std::optional<std::string> centralId;
    // Tells whether createdAt falls back to the current time. There is no such flag for updatedAt,
    // as no case stores a readable one.
    bool createdNow;
  } cases[] = {
      {"no autoRegister reads true",
       R"({"id":"a","account":{"id":"a","domain":"d","username":"u"}})", "a", true, std::nullopt,
       true},
      {"null autoRegister and centralId",
       R"({"id":"a","account":{"id":"a","domain":"d","username":"u"},"autoRegister":null,"centralId":null})",
       "a", true, std::nullopt, true},
      {"inner account without id takes the outer one",
       R"({"id":"outer","account":{"domain":"d","username":"u"},"autoRegister":false})", "outer",
       false, std::nullopt, true},
      {"inner null id takes the outer one",
       R"({"id":"outer","account":{"id":null,"domain":"d","username":"u"}})", "outer", true,
       std::nullopt, true},
      {"the inner id wins",
       R"({"id":"outer","account":{"id":"inner","domain":"d","username":"u"},"centralId":"pbx-1"})",
       "inner", true, "pbx-1", true},
      {"unreadable times read as now",
       R"({"id":"a","account":{"domain":"d","username":"u"},"createdAt":"ayer","updatedAt":5})",
       "a", true, std::nullopt, true},
      {"stored times are kept",
       R"({"id":"a","account":{"domain":"d","username":"u"},"createdAt":"2020-05-06T07:08:09.010"})",
       "a", true, std::nullopt, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const SipAccountModel m = SipAccountModel::fromJson(stored(c.json));
    EXPECT_EQ(m.id(), c.id);
    // The outer and inner ids must agree after reading, whichever of the two the record supplied.
    EXPECT_EQ(m.account().id, c.id);
    EXPECT_EQ(m.autoRegister(), c.autoRegister);
    EXPECT_EQ(m.centralId(), c.centralId);
    EXPECT_EQ(m.createdAt() == now, c.createdNow);
    EXPECT_TRUE(m.updatedAt() == now);
  }
}

// Missing or null may be forgiven, a wrong type is not: port "5060" as text fails, and so does
// "sí" for autoRegister. The outer id is required even when the inner account has one.
TEST(SipAccountModel, RecordsThatCannotBeReadFail) {
  const char* cases[] = {
      R"([1,2])",
      R"({"account":{"id":"a","domain":"d","username":"u"}})",
      R"({"id":7,"account":{"id":"a","domain":"d","username":"u"}})",
      R"({"id":"a"})",
      R"({"id":"a","account":"a"})",
      R"({"id":"a","account":{"id":"a","username":"u"}})",
      R"({"id":"a","account":{"id":"a","domain":"d"}})",
      R"({"id":"a","account":{"id":"a","domain":"d","username":"u","port":"5060"}})",
      R"({"id":"a","account":{"id":"a","domain":"d","username":"u"},"autoRegister":"sí"})",
      R"({"id":"a","account":{"id":"a","domain":"d","username":"u"},"centralId":3})",
  };
  for (const char* json : cases) {
    EXPECT_THROW(SipAccountModel::fromJson(stored(json)), nlohmann::json::exception) << json;
  }
}

TEST(SipAccountModel, CopyWithKeepsCreationAndNeverClearsTheCentral) {
  platform::ManualClock clock;
  SipAccountModel original(accountLine("a"), true, "pbx-1", at("2020-01-01T00:00:00.000"),
                           at("2020-01-01T00:00:00.000"));
  clock.advance(1000);
  // An argument given as nullopt or left out means keep the old value, which is why a copy cannot
  // clear the central.
  SipAccountModel copy = original.copyWith(std::nullopt, false);
  EXPECT_FALSE(copy.autoRegister());
  EXPECT_EQ(copy.centralId(), "pbx-1");
  EXPECT_EQ(copy.account().id, "a");
  EXPECT_TRUE(copy.createdAt() == original.createdAt());
  EXPECT_TRUE(copy.updatedAt() == VelkiraDateTime::now());

  SipAccount moved = accountLine("a");
  moved.port = 5080;
  // The nullopt here keeps false from the first copy, not true from the original.
  SipAccountModel other = copy.copyWith(moved, std::nullopt, "pbx-2");
  EXPECT_EQ(other.account().port, 5080);
  EXPECT_EQ(other.centralId(), "pbx-2");
  EXPECT_FALSE(other.autoRegister());
}

TEST(SipAccountModel, LivesInTheAccountsTableOfTheSettingsDatabase) {
  const StoragePolicy p = SipAccountModel(accountLine("a"), true, std::nullopt).storagePolicy();
  EXPECT_EQ(p, SipAccountModel::tablePolicy());
  EXPECT_EQ(p.strategy(), StorageStrategy::forSettings);
  EXPECT_EQ(p.localDriver(), StorageDriverType::sqlite);
  EXPECT_EQ(p.remoteDriver(), RemoteSyncType::none);
  EXPECT_EQ(p.tableName(), "sip_accounts");
  EXPECT_EQ(p.retentionDays(), 30);
  EXPECT_EQ(p.databaseName(), "tavrin_settings.db");
}
