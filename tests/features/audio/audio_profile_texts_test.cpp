#include "src/features/audio/presentation/audio_profile_texts.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tavrin {
namespace {

using testing::ElementsAre;

TEST(AudioProfileTexts, SummaryAndAssignmentCount) {
  AudioSettings s;
  s.profiles = {{"ap-1", "Vincha", DeviceChoice{"a", "Vincha (USB)"}, {}, DeviceChoice{"b", "b"}},
                {"ap-2", "Global", {}, {}, {}}};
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
  EXPECT_EQ(globalProfileShown(AudioSettings{}), "auto");
}

TEST(AudioProfileTexts, RingtoneChoicesKeepAValueWhoseFileIsGone) {
  const std::vector<std::string> stock{"notes_of_the_optimistic.mkv", "oldphone-mono.wav"};
  const std::vector<std::string> custom{"/t/17-Campana.wav"};
  const auto listed = ringtoneChoices(kGlobalRingtoneInherit, stock, custom, "/t/17-Campana.wav");
  EXPECT_THAT(listed,
              ElementsAre(FieldChoice{"Por defecto: Notas optimistas", ""},
                          FieldChoice{"Notas optimistas", "builtin:notes_of_the_optimistic.mkv"},
                          FieldChoice{"Teléfono antiguo", "builtin:oldphone-mono.wav"},
                          FieldChoice{"Campana", "/t/17-Campana.wav"},
                          FieldChoice{"Agregar un archivo WAV…", kImportRingtoneChoice}));
  const auto gone = ringtoneChoices("Heredar", {}, {}, "/t/9-Borrado.wav");
  EXPECT_THAT(gone,
              ElementsAre(FieldChoice{"Heredar", ""}, FieldChoice{"Borrado", "/t/9-Borrado.wav"},
                          FieldChoice{"Agregar un archivo WAV…", kImportRingtoneChoice}));
  EXPECT_EQ(kImportRingtoneChoice.size(), 7u);
  EXPECT_EQ(kImportRingtoneChoice[0], '\0');
}

}  // namespace
}  // namespace tavrin
