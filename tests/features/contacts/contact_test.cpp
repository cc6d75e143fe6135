/*
 * Fixes the rules a Contact follows outside the database: how ids are made, the exact JSON
 * written, what reading forgives or refuses, and the order of the list. Times come from a
 * ManualClock or from fixed microsecond counts, so ids and time stamps can be compared exactly.
 * Reading is lenient about the two times only; the other fields must have the right type, and
 * accountId, note and ringtone may be absent.
 */
#include "src/features/contacts/domain/contact.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/async/manual_clock.h"

using namespace tavrin;

namespace {

std::vector<std::string> names(const std::vector<Contact>& list) {
  std::vector<std::string> out;
  for (const auto& c : list) out.push_back(c.name);
  return out;
}

}  // namespace

TEST(Contact, NewIdsAreCtAndTheTimeInMicroseconds) {
  platform::ManualClock clock(
      platform::TimePoint(std::chrono::microseconds(1'700'000'000'123'456)));
  EXPECT_EQ(Contact::newId(), "ct-1700000000123456");
  // One unit of advance is a millisecond, so the id grows by 1000: the last six digits go from
  // 123456 to 124456.
  clock.advance(1);
  EXPECT_EQ(Contact::newId(), "ct-1700000000124456");
}

TEST(Contact, JsonWritesEveryKeyInOrder) {
  const auto created = VelkiraDateTime::fromMicrosecondsSinceEpoch(1'700'000'000'123'456);
  const auto updated = VelkiraDateTime::fromMicrosecondsSinceEpoch(1'700'000'100'000'000);
  Contact bare("ct-1", "Ana", "201", std::nullopt, std::nullopt, std::nullopt, created, updated);
  const std::string times = R"("createdAt":")" + created.toIso8601String() + R"(","updatedAt":")" +
                            updated.toIso8601String() + R"("})";
  // Unlike a central, a contact writes its unset fields as null, so the keys are the same for each
  // contact.
  EXPECT_EQ(bare.toJson().dump(),
            R"({"id":"ct-1","name":"Ana","number":"201","accountId":null,"note":null,)"
            R"("ringtone":null,)" +
                times);
  // The fraction has six digits when there are microseconds below the millisecond and three when
  // there are none: 123456 gives ".123456", 000000 gives ".000".
  EXPECT_TRUE(created.toIso8601String().ends_with(".123456")) << created.toIso8601String();
  EXPECT_TRUE(updated.toIso8601String().ends_with(".000")) << updated.toIso8601String();

  Contact full("ct-2", "Bruno", "sip:202@pbx", "acc-1", "turno tarde", "builtin:oldphone-mono.wav",
               created, updated);
  EXPECT_EQ(full.toJson().dump(),
            R"({"id":"ct-2","name":"Bruno","number":"sip:202@pbx","accountId":"acc-1",)"
            R"("note":"turno tarde","ringtone":"builtin:oldphone-mono.wav",)" +
                times);

  Contact back = Contact::fromJson(full.toJson());
  EXPECT_EQ(back.id(), "ct-2");
  EXPECT_EQ(back.name, "Bruno");
  EXPECT_EQ(back.number, "sip:202@pbx");
  EXPECT_EQ(back.accountId, "acc-1");
  EXPECT_EQ(back.note, "turno tarde");
  EXPECT_EQ(back.ringtone, "builtin:oldphone-mono.wav");
  EXPECT_EQ(back.createdAt(), created);
  EXPECT_EQ(back.updatedAt(), updated);
  EXPECT_EQ(back.storagePolicy().tableName(), "contacts");
  EXPECT_EQ(back.storagePolicy().databaseName(), std::optional<std::string>("tavrin_app.db"));
}

TEST(Contact, MissingOrUnreadableTimesAreTheTimeOfReading) {
  // The clock stands still, so the time the reader takes equals now exactly; with a running clock
  // the two could differ.
  platform::ManualClock clock;
  const auto now = VelkiraDateTime::now();
  for (const char* json : {
           R"({"id":"ct-1","name":"Ana","number":"201"})",
           R"({"id":"ct-1","name":"Ana","number":"201","createdAt":"ayer","updatedAt":null})",
           R"({"id":"ct-1","name":"Ana","number":"201","createdAt":5,"updatedAt":"2025-13-45X"})",
       }) {
    SCOPED_TRACE(json);
    Contact c = Contact::fromJson(VelkiraJson::parse(json));
    EXPECT_EQ(c.createdAt(), now);
    EXPECT_EQ(c.updatedAt(), now);
    EXPECT_EQ(c.accountId, std::nullopt);
    EXPECT_EQ(c.note, std::nullopt);
    EXPECT_EQ(c.ringtone, std::nullopt);
  }
}

TEST(Contact, ReadingRefusesMissingOrMistypedFields) {
  // Numbers are not turned into text: the id 1 and the number 201 both throw. accountId, note and
  // ringtone may be missing or null, but a value of another type is refused. The last entry is a
  // JSON string where an object is needed.
  for (const char* json : {
           R"({"name":"Ana","number":"201"})",
           R"({"id":"ct-1","number":"201"})",
           R"({"id":"ct-1","name":"Ana"})",
           R"({"id":1,"name":"Ana","number":"201"})",
           R"({"id":"ct-1","name":null,"number":"201"})",
           R"({"id":"ct-1","name":"Ana","number":201})",
           R"({"id":"ct-1","name":"Ana","number":"201","accountId":3})",
           R"({"id":"ct-1","name":"Ana","number":"201","note":[]})",
           R"({"id":"ct-1","name":"Ana","number":"201","ringtone":true})",
           R"("ct-1")",
       }) {
    EXPECT_THROW(Contact::fromJson(VelkiraJson::parse(json)), nlohmann::json::exception) << json;
  }
}

TEST(Contact, SortedByLowerCaseNameInCodeUnits) {
  // Lower-cased names compared as UTF-16 code units: "á" (U+00E1), "é" (U+00E9)
  // and "ñ" (U+00F1) are all above "z" (U+007A), so "Ángel" comes after "Zoe";
  // a name outside the Basic Multilingual Plane (surrogates, D800 and up) comes
  // before one with a letter from U+E000 up, which code points would not give.
  struct Case {
    std::vector<std::string> given;
    std::vector<std::string> sorted;
  } cases[] = {
      {{"Zoe", "Ángel"}, {"Zoe", "Ángel"}},
      {{"Ángel", "Zoe", "ana", "Bruno", "álvaro", "Ñandú", "Émile", "zeta", "ÁNGELA"},
       {"ana", "Bruno", "zeta", "Zoe", "álvaro", "Ángel", "ÁNGELA", "Émile", "Ñandú"}},
      {{"b", "B2", "a"}, {"a", "b", "B2"}},
      {{"\uFF21x", "\U0001F600", "z"}, {"z", "\U0001F600", "\uFF21x"}},
      {{"Ana", "", "  Ana"}, {"", "  Ana", "Ana"}},
  };
  // In the emoji row U+1F600 is held as the pair D83D DE00, and D83D is below FF41, the lower-case
  // form of U+FF21, so the emoji comes first. Blanks are not trimmed: "  Ana" sorts before "Ana"
  // because a space (U+0020) is below "a" (U+0061).
  for (const auto& c : cases) {
    std::vector<Contact> list;
    for (std::size_t i = 0; i < c.given.size(); ++i) {
      list.emplace_back("ct-" + std::to_string(i), c.given[i], "1");
    }
    sortContacts(list);
    EXPECT_EQ(names(list), c.sorted);
  }
  EXPECT_EQ(contactSortKey("ÁNGEL"), u"ángel");
  // The byte FF cannot occur in UTF-8. The key gets one U+FFFD in its place and the rest is still
  // lower-cased, so a damaged name can be sorted without an error.
  EXPECT_EQ(contactSortKey("Ñ\xff"), std::u16string(u"ñ") + u'\uFFFD') << "a bad byte";
}
