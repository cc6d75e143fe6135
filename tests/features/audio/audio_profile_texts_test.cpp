/*
 * Checks the Spanish texts and choice lists that the audio settings screens show, as plain
 * functions of the settings, with no engine or container. Each test builds settings or a ringtone
 * cascade by hand, then compares whole labels and the values behind them. Setting an assignment
 * returns a new object, so the tests chain the calls and store the result back. The cases follow
 * the inheritance from line to central to global and on to the built-in default.
 */
#include "src/features/audio/presentation/audio_profile_texts.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tavrin {
namespace {

using testing::ElementsAre;

TEST(AudioProfileTexts, SummaryAndAssignmentCount) {
  AudioSettings s;
  // One profile with an output left to the system and one with nothing chosen show both forms of
  // each part. "Vincha (USB)" appears without its parentheses.
  s.profiles = {{"ap-1", "Vincha", DeviceChoice{"a", "Vincha (USB)"}, {}, DeviceChoice{"b", "b"}},
                {"ap-2", "Global", {}, {}, {}}};
  // ap-1 is used by one line and one central, which makes the "asignado en 2"; the global use of
  // ap-2 is not counted.
  s.assignment = s.assignment.set(CascadeLevel::line, "acc-1", "ap-1")
                     .set(CascadeLevel::central, "pbx-1", "ap-1")
                     .set(CascadeLevel::global, std::nullopt, "ap-2");
  EXPECT_EQ(profileListLine(s, s.profiles[0]),
            "Micrófono: Vincha · Salida: del sistema · Timbre: b · asignado en 2");
  // Named only globally: no count.
  EXPECT_EQ(profileListLine(s, s.profiles[1]),
            "Micrófono: del sistema · Salida: del sistema · Timbre: del sistema");
  EXPECT_THAT(globalProfileChoices(s),
              ElementsAre(FieldChoice{"Automático", "auto"}, FieldChoice{"Vincha", "ap-1"},
                          FieldChoice{"Global", "ap-2"}));
  EXPECT_EQ(globalProfileShown(s), "ap-2");
  // With nothing assigned, the field shows the automatic entry and not an empty value.
  EXPECT_EQ(globalProfileShown(AudioSettings{}), "auto");
}

TEST(AudioProfileTexts, RingtoneChoicesKeepAValueWhoseFileIsGone) {
  const std::vector<std::string> stock{"notes_of_the_optimistic.mkv", "oldphone-mono.wav"};
  const std::vector<std::string> custom{"/t/17-Campana.wav"};
  // The current value is one of the custom files, so it gives one entry only. "17-Campana.wav" is
  // shown as "Campana", without the number and the extension.
  const auto listed = ringtoneChoices(kGlobalRingtoneInherit, stock, custom, "/t/17-Campana.wav");
  EXPECT_THAT(listed,
              ElementsAre(FieldChoice{"Por defecto: Notas optimistas", ""},
                          FieldChoice{"Notas optimistas", "builtin:notes_of_the_optimistic.mkv"},
                          FieldChoice{"Teléfono antiguo", "builtin:oldphone-mono.wav"},
                          FieldChoice{"Campana", "/t/17-Campana.wav"},
                          FieldChoice{"Agregar un archivo WAV…", kImportRingtoneChoice}));
  // The current file is in neither list, yet it gets an entry; otherwise the field would hold a
  // value that none of its choices has.
  const auto gone = ringtoneChoices("Heredar", {}, {}, "/t/9-Borrado.wav");
  EXPECT_THAT(gone,
              ElementsAre(FieldChoice{"Heredar", ""}, FieldChoice{"Borrado", "/t/9-Borrado.wav"},
                          FieldChoice{"Agregar un archivo WAV…", kImportRingtoneChoice}));
  // The size counts the leading zero character, so the constant keeps its full length instead of
  // ending there. A file path cannot contain that character, so the import entry cannot be
  // mistaken for a ringtone file.
  EXPECT_EQ(kImportRingtoneChoice.size(), 7u);
  EXPECT_EQ(kImportRingtoneChoice[0], '\0');
}

TEST(AudioProfileTexts, FieldsAtEachLevelSayWhatTheyInherit) {
  AudioSettings s;
  s.profiles = {{"ap-c", "Central", {}, {}, {}}, {"ap-g", "General", {}, {}, {}}};
  s.assignment = s.assignment.set(CascadeLevel::central, "pbx-1", "ap-c")
                     .set(CascadeLevel::line, "acc-1", "auto");
  // For a line, the last argument is its central: pbx-1 uses ap-c, so the inherit entry names
  // "Central".
  EXPECT_EQ(profileFieldChoices(s, CascadeLevel::line, "pbx-1").front(),
            (FieldChoice{"Heredar: Central (de la central)", ""}));
  // A central's own ap-c is not what it would inherit. The entry looks above it, finds nothing
  // global and gives the default.
  EXPECT_EQ(profileFieldChoices(s, CascadeLevel::central, "pbx-1").front(),
            (FieldChoice{"Heredar: Automático (por defecto)", ""}));
  EXPECT_EQ(profileFieldChoices(s, CascadeLevel::global, std::nullopt).front(),
            (FieldChoice{"Automático", "auto"}));
  // The inherit entry, the automatic one and the two profiles.
  EXPECT_EQ(profileFieldChoices(s, CascadeLevel::line, std::nullopt).size(), 4u);
  // "Automático" chosen for the line shows as itself, not as the inherit entry.
  EXPECT_EQ(profileFieldShown(s, CascadeLevel::line, "acc-1"), "auto");
  // acc-2 has no choice of its own, and the empty value selects the inherit entry.
  EXPECT_EQ(profileFieldShown(s, CascadeLevel::line, "acc-2"), "");
  EXPECT_EQ(profileFieldShown(s, CascadeLevel::global, std::nullopt), "auto");
  s.assignment = s.assignment.set(CascadeLevel::global, std::nullopt, "ap-g");
  // pbx-2 has no profile set, and the global level now has one to inherit.
  EXPECT_EQ(profileFieldChoices(s, CascadeLevel::central, "pbx-2").front().label,
            "Heredar: General (del general)");

  RingtoneCascade r;
  EXPECT_EQ(ringtoneInheritText(r, CascadeLevel::global, std::nullopt),
            "Por defecto: Notas optimistas");
  // Nothing is set at any level, so the line inherits the built-in default.
  EXPECT_EQ(ringtoneInheritText(r, CascadeLevel::line, "pbx-1"),
            "Heredar: Notas optimistas (por defecto)");
  r = r.set(CascadeLevel::central, "pbx-1", "builtin:oldphone-mono.wav");
  EXPECT_EQ(ringtoneInheritText(r, CascadeLevel::line, "pbx-1"),
            "Heredar: Teléfono antiguo (de la central)");
  r = r.set(CascadeLevel::global, std::nullopt, "/t/1-Campana.wav");
  // The central's own ringtone, set above, is left out: the text tells what would apply without
  // it.
  EXPECT_EQ(ringtoneInheritText(r, CascadeLevel::central, "pbx-1"),
            "Heredar: Campana (del general)");
  // The global level has nothing above it but the built-in default, so its text stays the same
  // with a global ringtone set.
  EXPECT_EQ(ringtoneInheritText(r, CascadeLevel::global, std::nullopt),
            "Por defecto: Notas optimistas");
}

}  // namespace
}  // namespace tavrin
