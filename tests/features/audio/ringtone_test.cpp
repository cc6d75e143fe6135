#include "src/features/audio/domain/ringtone.h"

#include <gtest/gtest.h>

#include <string>

namespace tavrin {
namespace {

using Json = nlohmann::ordered_json;

TEST(Ringtone, Labels) {
  struct Case {
    std::string value;
    std::string label;
  } cases[] = {
      {"builtin:notes_of_the_optimistic.mkv", "Notas optimistas"},
      {"builtin:oldphone-mono.wav", "Teléfono antiguo"},
      {"builtin:soft_as_snow.mkv", "Suave como la nieve"},
      {"builtin:otro_timbre.ogg", "otro_timbre.ogg"},  // not a stock file: the file name
      {"/home/op/.local/share/tavrin_connect/audio/timbres/1734000000000-Mi timbre.WAV",
       "Mi timbre"},
      {"C:\\Timbres\\1734000000000-Campana.wav", "Campana"},
      {"/a/b\\c/mixto.Wav", "mixto"},
      {"/x/12-34-doble.wav", "34-doble"},     // only one leading "<digits>-" goes
      {"/x/2024.wav", "2024"},                // digits without "-" stay
      {"/x/123-", ""},                        // nothing after the stamp
      {"/x/-sin-numero.wav", "-sin-numero"},  // "-" without digits stays
      {"/x/sonido.mp3", "sonido.mp3"},        // only ".wav" is cut
      {"/x/.wav", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ringtoneLabel(c.value), c.label) << c.value;
}

TEST(Ringtone, ImportNameCleanedPerCodePoint) {
  struct Case {
    std::string chosen;
    std::string stored;
  } cases[] = {
      {"/home/op/Ñandú (1).wav", "1700000000000-_and_ _1_.wav"},
      {"/tmp/Timbre#1 (nuevo).wav", "1700000000000-Timbre_1 _nuevo_.wav"},
      {"plain_name-2.v1.wav", "1700000000000-plain_name-2.v1.wav"},
      {"/d/日本.wav", "1700000000000-__.wav"},             // three bytes each, one "_" each
      {"/d/🔔.wav", "1700000000000-_.wav"},                 // four bytes, one "_"
      {"/d/tab\there.wav", "1700000000000-tab_here.wav"},  // only the blank itself stays
      {"/d/bad\xff\xfe.wav", "1700000000000-bad__.wav"},   // stray bytes: one "_" each
      {"/d/cut\xc3.wav", "1700000000000-cut_.wav"},        // a sequence cut short
  };
  for (const Case& c : cases) {
    EXPECT_EQ(importedRingtoneFileName(1700000000000, c.chosen), c.stored) << c.chosen;
  }
  EXPECT_EQ(ringtoneLabel("/t/" + importedRingtoneFileName(1700000000000, "Timbre#1 (nuevo).wav")),
            "Timbre_1 _nuevo_");
}

TEST(Ringtone, StoredCascadeKeepsOnlyNonEmptyStrings) {
  const RingtoneCascade read = ringtoneCascadeFromJson(Json::parse(R"({
    "global": "builtin:its_a_game.mkv",
    "byCentral": {"pbx-1": "/t/a.wav", "pbx-2": "", "pbx-3": 7},
    "byLine": {"acc-1": "", "acc-2": 5, "acc-3": null, "acc-4": "builtin:house_keeping.mkv"}
  })"));
  EXPECT_EQ(read.global(), "builtin:its_a_game.mkv");
  EXPECT_EQ(read.byCentral().size(), 1u);
  EXPECT_EQ(read.byLine().size(), 1u);
  EXPECT_EQ(ringtoneCascadeToJson(read).dump(),
            R"({"global":"builtin:its_a_game.mkv","byCentral":{"pbx-1":"/t/a.wav"},)"
            R"("byLine":{"acc-4":"builtin:house_keeping.mkv"}})");

  EXPECT_FALSE(ringtoneCascadeFromJson(Json::parse(R"({"global": ""})")).global());
  EXPECT_FALSE(ringtoneCascadeFromJson(Json::parse(R"({"global": true})")).global());
  EXPECT_EQ(ringtoneCascadeToJson(ringtoneCascadeFromJson(Json::parse("[1]"))).dump(),
            R"({"byCentral":{},"byLine":{}})");
}

TEST(Ringtone, ResolvesLineThenCentralThenGlobal) {
  const RingtoneCascade cascade = ringtoneCascadeFromJson(Json::parse(R"({
    "global": "builtin:g.mkv",
    "byCentral": {"pbx-1": "/t/central.wav"},
    "byLine": {"acc-1": "/t/line.wav"}
  })"));
  struct Case {
    std::optional<std::string> central, line, value;
    std::optional<CascadeLevel> level;
  } cases[] = {
      {"pbx-1", "acc-1", "/t/line.wav", CascadeLevel::line},
      {"pbx-1", "acc-2", "/t/central.wav", CascadeLevel::central},
      {"pbx-2", "acc-2", "builtin:g.mkv", CascadeLevel::global},
      {std::nullopt, std::nullopt, "builtin:g.mkv", CascadeLevel::global},
      {std::nullopt, "acc-1", "/t/line.wav", CascadeLevel::line},
  };
  for (const Case& c : cases) {
    const auto r = resolveRingtone(cascade, c.central, c.line);
    EXPECT_EQ(r.value, c.value);
    EXPECT_EQ(r.level, c.level);
  }
  const auto none = resolveRingtone(RingtoneCascade(), "pbx-1", "acc-1");
  EXPECT_EQ(none.value, std::nullopt);
  EXPECT_EQ(none.level, std::nullopt);
}

}  // namespace
}  // namespace tavrin
