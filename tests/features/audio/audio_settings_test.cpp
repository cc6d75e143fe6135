#include "src/features/audio/domain/audio_settings.h"

#include <gtest/gtest.h>

#include <string>

#include "src/features/audio/domain/device_label.h"

namespace tavrin {
namespace {

using Json = nlohmann::ordered_json;

AudioSettings read(const std::string& text) {
  auto settings = AudioSettings::fromJson(Json::parse(text));
  EXPECT_TRUE(settings) << text;
  return settings.value_or(AudioSettings{});
}

TEST(AudioSettings, JsonFormWritesOnlyTheSetDevices) {
  AudioSettings s;
  s.profiles.push_back({"ap-1", "Auriculares", DeviceChoice{"alsa:hs", "Headset (USB)"}, {}, {}});
  s.profiles.push_back({"ap-2", "Parlantes", {}, {}, DeviceChoice{"pulse:spk", "Parlante"}});
  s.assignment = s.assignment.set(CascadeLevel::line, "acc-1", "ap-2");
  EXPECT_EQ(s.toJson().dump(),
            R"j({"profiles":[{"id":"ap-1","name":"Auriculares","input":{"id":"alsa:hs",)j"
            R"j("name":"Headset (USB)"}},{"id":"ap-2","name":"Parlantes","ringer":{"id":)j"
            R"j("pulse:spk","name":"Parlante"}}],"assignment":{"byCentral":{},"byLine":)j"
            R"j({"acc-1":"ap-2"}}})j");
  const AudioSettings back = read(s.toJson().dump());
  EXPECT_EQ(back.profiles, s.profiles);
  EXPECT_EQ(back.assignment.byLine().at("acc-1"), "ap-2");
}

TEST(AudioSettings, StoredValueThatMustNotBeUsedAtAll) {
  // One bad profile would leave the assignments pointing at nothing: the whole
  // stored value is refused rather than read in part.
  for (
      const char* text : {
          R"({"profiles":[{"id":"ap-1","name":5}]})",
          R"({"profiles":[{"id":"ap-1"}]})",
          R"({"profiles":[{"name":"Sin id"}]})",
          R"({"profiles":[{"id":2,"name":"x"}]})",
          R"({"profiles":[{"id":"ap-1","name":"a"},{"id":"ap-2","name":"b","output":{"id":"x","name":3}}]})",
          R"([])",
      }) {
    EXPECT_EQ(AudioSettings::fromJson(Json::parse(text)), std::nullopt) << text;
  }
}

TEST(AudioSettings, ReadingSkipsWhatItCannotUse) {
  const AudioSettings s = read(R"({
    "profiles": [7, "x", {"id":"ap-1","name":"A",
                          "input": {"id": 7},
                          "output": {"id": "x"},
                          "ringer": "pulse:spk"}],
    "assignment": {"global": "ap-9",
                   "byCentral": {"pbx-1": "auto", "pbx-2": "ap-9", "pbx-3": 1},
                   "byLine": {"acc-1": "ap-1", "acc-2": "gone"}}
  })");
  ASSERT_EQ(s.profiles.size(), 1u);
  EXPECT_EQ(s.profiles[0].input, std::nullopt);  // {"id": 7}: the system's
  ASSERT_TRUE(s.profiles[0].output);
  EXPECT_EQ(s.profiles[0].output->name, "x");  // no name: the id
  EXPECT_EQ(s.profiles[0].ringer, std::nullopt);
  EXPECT_EQ(s.assignment.global(), std::nullopt);  // names no profile
  EXPECT_EQ(s.assignment.byCentral().size(), 1u);
  EXPECT_EQ(s.assignment.byCentral().at("pbx-1"), "auto");
  EXPECT_EQ(s.assignment.byLine().size(), 1u);

  EXPECT_TRUE(read(R"({})").profiles.empty());
  EXPECT_TRUE(read(R"({"profiles": {}, "assignment": []})").profiles.empty());
}

TEST(AudioSettings, ProfileOfALineByCascade) {
  AudioSettings s = read(R"({
    "profiles": [{"id":"ap-g","name":"G"},{"id":"ap-c","name":"C"},{"id":"ap-l","name":"L"}],
    "assignment": {"global": "ap-g", "byCentral": {"pbx-1": "ap-c", "pbx-auto": "auto"},
                   "byLine": {"acc-l": "ap-l", "acc-auto": "auto"}}
  })");
  struct Case {
    std::optional<std::string> line, central;
    std::string name;
    std::optional<CascadeLevel> level;
  } cases[] = {
      {"acc-l", "pbx-1", "L", CascadeLevel::line},
      {"acc-x", "pbx-1", "C", CascadeLevel::central},
      {"acc-x", "pbx-2", "G", CascadeLevel::global},
      {"acc-x", std::nullopt, "G", CascadeLevel::global},
      // "auto" chosen at a level wins over the level above it.
      {"acc-auto", "pbx-1", "Automático", CascadeLevel::line},
      {"acc-x", "pbx-auto", "Automático", CascadeLevel::central},
  };
  for (const Case& c : cases) {
    const Resolved<AudioProfile> r = s.forLine(c.line, c.central);
    EXPECT_EQ(r.value.name, c.name);
    EXPECT_EQ(r.level, c.level);
  }
  EXPECT_EQ(s.inherited(CascadeLevel::line, "pbx-1").value.name, "C");
  EXPECT_EQ(s.inherited(CascadeLevel::central, "pbx-1").value.name, "G");

  s.assignment = s.assignment.set(CascadeLevel::global, std::nullopt, std::nullopt);
  const Resolved<AudioProfile> fallback = s.forLine("acc-x", "pbx-2");
  EXPECT_EQ(fallback.value.id, "auto");
  EXPECT_EQ(fallback.level, std::nullopt);
  EXPECT_EQ(s.inherited(CascadeLevel::central, "pbx-1").level, std::nullopt);
}

TEST(AudioSettings, LookupsAndCounts) {
  const AudioSettings s = read(R"({
    "profiles": [{"id":"ap-1","name":"Uno"},{"id":"ap-2","name":"Dos"}],
    "assignment": {"global": "ap-2", "byCentral": {"pbx-1": "ap-1"}, "byLine": {"acc-1": "ap-1"}}
  })");
  EXPECT_EQ(s.all().size(), 3u);
  EXPECT_EQ(s.all().front().name, "Automático");
  EXPECT_EQ(s.byId("ap-2").name, "Dos");
  EXPECT_EQ(s.byId("ap-404").id, "auto");
  EXPECT_EQ(s.byId(std::nullopt).id, "auto");
  EXPECT_EQ(s.assignedCount("ap-1"), 2);
  EXPECT_EQ(s.assignedCount("ap-2"), 0);  // the global choice is not counted
}

TEST(DeviceLabel, DropsTheLastParenthesisedGroup) {
  struct Case {
    std::string name, label;
  } cases[] = {
      {"Headset USB (card 2)", "Headset USB"},
      {"Auriculares (USB)", "Auriculares"},
      {"Auriculares (USB)  ", "Auriculares"},
      {"(card 2)", "(card 2)"},  // nothing left: shown whole
      {"  (card 2) ", "  (card 2) "},
      {"A (x) (y)", "A (x)"},          // only the last group
      {"Mic (a (b))", "Mic (a (b))"},  // a group holding a parenthesis is kept
      {"Mic (sin cerrar", "Mic (sin cerrar"},
      {"  Parlante  ", "Parlante"},
      {"Built-in Audio Analog Stereo", "Built-in Audio Analog Stereo"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(deviceLabel(c.name), c.label) << c.name;
}

}  // namespace
}  // namespace tavrin
