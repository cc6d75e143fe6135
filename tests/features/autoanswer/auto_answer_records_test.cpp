// The answering machine's records as they are stored: configurations,
// greetings with their library, and voice messages.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "src/features/autoanswer/domain/auto_answer.h"
#include "src/features/autoanswer/domain/voice_message.h"

namespace tavrin {
namespace {

using std::chrono::milliseconds;

TEST(AutoAnswerConfigJson, ReadsWhatIsMissingAsTheDefaultsAndRefusesWrongTypes) {
  struct Case {
    const char* json;
    std::optional<AutoAnswerConfig> expected;  // none: refused
  };
  const AutoAnswerConfig defaults;
  const Case cases[] = {
      {R"({})", defaults},
      {R"({"enabled":true,"delaySeconds":0,"after":"record","maxRecordSeconds":400,"greetingId":"gr-1"})",
       AutoAnswerConfig{true, 0, AfterMessage::record, 400, "gr-1"}},
      // Stored values are used as they are, outside the screen's ranges too.
      {R"({"delaySeconds":-3})", defaults.copyWith({.delaySeconds = -3})},
      {R"({"after":"voicemail"})", defaults},
      {R"({"after":"keepOpen"})", defaults.copyWith({.after = AfterMessage::keepOpen})},
      {R"({"delaySeconds":"15"})", std::nullopt},
      {R"({"enabled":1})", std::nullopt},
      {R"({"maxRecordSeconds":60.5})", std::nullopt},
      {R"({"greetingId":7})", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    const VelkiraJson json = VelkiraJson::parse(c.json);
    if (c.expected) {
      EXPECT_EQ(AutoAnswerConfig::fromJson(json), *c.expected);
    } else {
      EXPECT_THROW(AutoAnswerConfig::fromJson(json), AutoAnswerFormatError);
    }
  }
}

TEST(AutoAnswerConfigJson, WritesItsKeysInOrderAndTheGreetingOnlyWhenChosen) {
  AutoAnswerConfig config{true, 5, AfterMessage::keepOpen, 120, std::nullopt};
  EXPECT_EQ(config.toJson().dump(),
            R"({"enabled":true,"delaySeconds":5,"after":"keepOpen","maxRecordSeconds":120})");
  config = config.copyWith({.greetingId = "gr-9"});
  EXPECT_EQ(config.toJson().dump(),
            R"({"enabled":true,"delaySeconds":5,"after":"keepOpen","maxRecordSeconds":120,)"
            R"("greetingId":"gr-9"})");
  EXPECT_EQ(AutoAnswerConfig::fromJson(config.toJson()), config);
  // Only useGeneral goes back to the general greeting.
  EXPECT_EQ(config.copyWith({.delaySeconds = 10}).greetingId, "gr-9");
  EXPECT_EQ(config.copyWith({.useGeneral = true}).greetingId, std::nullopt);
}

TEST(AfterMessageNames, LabelsAndNames) {
  EXPECT_STREQ(labelOf(AfterMessage::hangUp), "Cortar");
  EXPECT_STREQ(labelOf(AfterMessage::keepOpen), "Dejar la llamada abierta");
  EXPECT_STREQ(detailOf(AfterMessage::keepOpen), "Queda en el panel de llamadas para tomarla");
  EXPECT_STREQ(labelOf(AfterMessage::record), "Grabar el mensaje de quien llama");
  EXPECT_STREQ(detailOf(AfterMessage::record), "Se escucha desde la llamada, en el historial");
  for (AfterMessage after : kAfterMessages) EXPECT_EQ(afterMessageNamed(nameOf(after)), after);
}

TEST(GreetingLibraryJson, KeepsTheGeneralGreetingOnlyWhenItWasRead) {
  const VelkiraJson stored = VelkiraJson::parse(R"({
    "greetings": [
      {"id":"gr-1","name":"Fuera de horario","path":"/a/1.wav","durationMs":2500},
      "not a greeting",
      {"id":"gr-2","name":"Feriado","path":"/a/2.wav"}
    ],
    "generalId": "gr-2"})");
  const GreetingLibrary library = GreetingLibrary::fromJson(stored);
  ASSERT_EQ(library.greetings.size(), 2u);
  EXPECT_EQ(library.greetings[0].duration, milliseconds(2500));
  EXPECT_EQ(library.greetings[1].duration, milliseconds(0));
  EXPECT_EQ(library.general()->id, "gr-2");
  EXPECT_EQ(
      library.toJson().dump(),
      R"({"greetings":[{"id":"gr-1","name":"Fuera de horario","path":"/a/1.wav",)"
      R"("durationMs":2500},{"id":"gr-2","name":"Feriado","path":"/a/2.wav","durationMs":0}],)"
      R"("generalId":"gr-2"})");

  EXPECT_EQ(GreetingLibrary::fromJson(VelkiraJson::parse(R"({"greetings":[],"generalId":"gr-2"})"))
                .generalId,
            std::nullopt);
  EXPECT_TRUE(
      GreetingLibrary::fromJson(VelkiraJson::parse(R"({"greetings":{}})")).greetings.empty());
  // One greeting without its file drops the whole library.
  EXPECT_THROW(
      GreetingLibrary::fromJson(VelkiraJson::parse(R"({"greetings":[{"id":"gr-1","name":"x"}]})")),
      AutoAnswerFormatError);
}

TEST(GreetingLibraryRule, TheLinesOwnGreetingElseTheGeneralOne) {
  const Greeting general{"gr-1", "General", "/a/1.wav", {}};
  const Greeting own{"gr-2", "Propia", "/a/2.wav", {}};
  const GreetingLibrary library{{general, own}, "gr-1"};
  AutoAnswerConfig config;
  EXPECT_EQ(library.forConfig(config), general);
  EXPECT_EQ(library.forConfig(config.copyWith({.greetingId = "gr-2"})), own);
  EXPECT_EQ(library.forConfig(config.copyWith({.greetingId = "gr-deleted"})), general);
  const GreetingLibrary withoutGeneral{{own}, std::nullopt};
  EXPECT_EQ(withoutGeneral.forConfig(config.copyWith({.greetingId = "gr-x"})), std::nullopt);
}

TEST(VoiceMessageJson, RoundTripsAndLeavesOutAnAbsentDisplayName) {
  const VoiceMessage message{"call-1@pbx",
                             "acc-1",
                             "1001",
                             std::nullopt,
                             VelkiraDateTime::fromMicrosecondsSinceEpoch(1'700'000'000'123'456),
                             std::chrono::microseconds(20'345'678),
                             "/a/mensajes/call-1@pbx.wav",
                             false};
  const VelkiraJson json = message.toJson();
  EXPECT_EQ(json.find("remoteDisplayName"), json.end());
  EXPECT_EQ(json["durationMs"], 20345);
  EXPECT_EQ(json["receivedAt"].get<std::string>().size(),
            std::string("2023-11-14T22:13:20.123456").size());
  VoiceMessage read = VoiceMessage::fromJson(json);
  EXPECT_EQ(read.receivedAt, message.receivedAt);
  EXPECT_EQ(read.duration, milliseconds(20345));
  read.duration = message.duration;
  EXPECT_EQ(read, message);

  VelkiraJson named = json;
  named["remoteDisplayName"] = "Juan";
  EXPECT_EQ(VoiceMessage::fromJson(named).remoteDisplayName, "Juan");
  for (const char* required : {"id", "accountId", "remoteUser", "receivedAt", "path"}) {
    VelkiraJson missing = json;
    missing.erase(required);
    EXPECT_THROW(VoiceMessage::fromJson(missing), AutoAnswerFormatError) << required;
  }
  VelkiraJson bare = json;
  bare.erase("durationMs");
  bare.erase("heard");
  EXPECT_EQ(VoiceMessage::fromJson(bare).duration, milliseconds(0));
  EXPECT_FALSE(VoiceMessage::fromJson(bare).heard);
}

}  // namespace
}  // namespace tavrin
