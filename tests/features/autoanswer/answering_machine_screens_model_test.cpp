// What the answering-machine and greeting screens show and save, without a
// display.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "src/features/autoanswer/presentation/auto_answer_screen_model.h"
#include "src/features/autoanswer/presentation/greetings_screen_model.h"

namespace tavrin {
namespace {

using std::chrono::seconds;
using testing::ElementsAre;
using Model = AutoAnswerScreenModel;

const Greeting kGeneral{"gr-1", "Fuera de horario", "/a/1.wav", seconds(5)};
const Greeting kOwn{"gr-2", "Feriado", "/a/2.wav", seconds(72)};
const GreetingLibrary kLibrary{{kGeneral, kOwn}, "gr-1"};

TEST(AutoAnswerScreenModel, ALineWithoutEntryShowsTheDefaults) {
  const AutoAnswerScreenState s = Model::present(AutoAnswerConfig{}, kLibrary);
  EXPECT_FALSE(s.switchOn);
  EXPECT_FALSE(s.switchLocked);
  EXPECT_EQ(s.switchSubtitle, "No");
  EXPECT_EQ(s.delayTitle, "Si no se atiende en 15 s");
  EXPECT_EQ(s.delayValueLabel, "a los 15 s");
  EXPECT_THAT(s.greetingItems, ElementsAre("La general: Fuera de horario (00:05)",
                                           "Fuera de horario (00:05)", "Feriado (01:12)"));
  EXPECT_EQ(s.selectedGreeting, 0);
  EXPECT_EQ(s.playPath, "/a/1.wav");
  EXPECT_EQ(s.after, AfterMessage::hangUp);
  EXPECT_FALSE(s.showRecordLimit);
}

AutoAnswerConfig on(int delaySeconds) {
  return AutoAnswerConfig{}.copyWith({.enabled = true, .delaySeconds = delaySeconds});
}

TEST(AutoAnswerScreenModel, TheSwitchAndTheDelayTexts) {
  struct Case {
    const char* name;
    AutoAnswerConfig config;
    GreetingLibrary library;
    bool on, locked;
    const char* subtitle;
    const char* delayTitle;
  };
  const Case cases[] = {
      {"on after 20 s", on(20), kLibrary, true, false, "Sí: atiende a los 20 s",
       "Si no se atiende en 20 s"},
      {"on at once", on(0), kLibrary, true, false, "Sí: atiende al instante",
       "Al instante, sin dejar sonar"},
      {"stored on without any greeting",
       on(15),
       {},
       false,
       true,
       "Primero grabá o importá una grabación",
       "Si no se atiende en 15 s"},
      {"own greeting deleted, no general", on(15).copyWith({.greetingId = "gr-x"}),
       GreetingLibrary{{kOwn}, std::nullopt}, false, true, "Primero grabá o importá una grabación",
       "Si no se atiende en 15 s"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const AutoAnswerScreenState s = Model::present(c.config, c.library);
    EXPECT_EQ(s.switchOn, c.on);
    EXPECT_EQ(s.switchLocked, c.locked);
    EXPECT_EQ(s.switchSubtitle, c.subtitle);
    EXPECT_EQ(s.delayTitle, c.delayTitle);
  }
}

TEST(AutoAnswerScreenModel, TheGreetingFieldShowsTheStoredChoiceAndSavesIt) {
  AutoAnswerConfig config = AutoAnswerConfig{}.copyWith({.greetingId = "gr-2"});
  EXPECT_EQ(Model::present(config, kLibrary).selectedGreeting, 2);
  EXPECT_EQ(Model::present(config, kLibrary).playPath, "/a/2.wav");
  // A deleted own greeting shows the general item, and plays the general one.
  EXPECT_EQ(Model::present(config, GreetingLibrary{{kGeneral}, "gr-1"}).selectedGreeting, 0);
  EXPECT_EQ(Model::present(config, GreetingLibrary{{kGeneral}, "gr-1"}).playPath, "/a/1.wav");
  EXPECT_EQ(Model::present({}, GreetingLibrary{{kOwn}, std::nullopt}).greetingItems[0],
            "La general (todavía no hay)");

  EXPECT_EQ(Model::withGreetingItem(config, kLibrary, 0).greetingId, std::nullopt);
  EXPECT_EQ(Model::withGreetingItem({}, kLibrary, 1).greetingId, "gr-1");
  EXPECT_EQ(Model::withGreetingItem({}, kLibrary, 2).greetingId, "gr-2");
}

TEST(AutoAnswerScreenModel, SlidersSaveTheNearestDivisionAndTheLimitShowsOnlyForRecording) {
  // The delay in 12 steps of 5 s, the limit in 19 of 15 s, never in between.
  const struct {
    double slider;
    int delay;
    int limit;
  } cases[] = {
      {24.6, 25, 30}, {23, 25, 30},     {22.4, 20, 15}, {134.4, 60, 135},
      {-3, 0, 15},    {142.4, 60, 135}, {292, 60, 285}, {400, 60, 300},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.slider);
    EXPECT_EQ(Model::withDelay({}, c.slider).delaySeconds, c.delay);
    EXPECT_EQ(Model::withMaxRecord({}, c.slider).maxRecordSeconds, c.limit);
  }
  AutoAnswerConfig record =
      Model::withAfter(AutoAnswerConfig{}.copyWith({.maxRecordSeconds = 90}), AfterMessage::record);
  AutoAnswerScreenState s = Model::present(record, kLibrary);
  EXPECT_TRUE(s.showRecordLimit);
  EXPECT_EQ(s.recordLimitTitle, "Grabar hasta 90 s");
  EXPECT_EQ(s.recordLimitValueLabel, "90 s");
  const AutoAnswerConfig open = Model::withAfter(record, AfterMessage::keepOpen);
  EXPECT_FALSE(Model::present(open, kLibrary).showRecordLimit);
  EXPECT_EQ(open.maxRecordSeconds, 90) << "the limit stays stored";
}

TEST(AutoAnswerScreenModel, ANewGreetingBecomesTheLinesOwnUnlessItIsTheGeneralOne) {
  const AutoAnswerConfig stored =
      on(10).copyWith({.after = AfterMessage::record, .maxRecordSeconds = 30});
  EXPECT_EQ(Model::afterNewGreeting(stored, kLibrary, kOwn)->greetingId, "gr-2");
  EXPECT_EQ(Model::afterNewGreeting(stored, kLibrary, kOwn)->delaySeconds, 10);
  EXPECT_EQ(Model::afterNewGreeting(stored, kLibrary, kGeneral), std::nullopt);
}

TEST(GreetingsScreenModel, CardsCountTheLinesThatChoseEachGreeting) {
  OrderedMap<AutoAnswerConfig> configs;
  configs["acc-1"] = on(15).copyWith({.greetingId = "gr-2"});
  configs["acc-2"] = AutoAnswerConfig{}.copyWith({.greetingId = "gr-2"});
  configs["acc-3"] = on(15).copyWith({.greetingId = "gr-1"});
  configs["acc-4"] = on(15);
  const auto cards = GreetingsScreenModel::cards(kLibrary, configs);
  ASSERT_EQ(cards.size(), 2u);
  EXPECT_EQ(cards[0].details, "00:05 · General · propia de 1 línea");
  EXPECT_EQ(cards[1].details, "01:12 · propia de 2 líneas");
  EXPECT_EQ(GreetingsScreenModel::deleteQuestion(cards[0]),
            "Se borra \"Fuera de horario\". La línea que la usaba pasa a la general.");
  EXPECT_EQ(GreetingsScreenModel::deleteQuestion(cards[1]),
            "Se borra \"Feriado\". Las 2 líneas que la usaban pasan a la general.");
  EXPECT_EQ(GreetingsScreenModel::cards(kLibrary, {})[0].details, "00:05 · General");
  EXPECT_EQ(GreetingsScreenModel::deleteQuestion(GreetingsScreenModel::cards(kLibrary, {})[0]),
            "Se borra \"Fuera de horario\".");
}

TEST(GreetingEditModel, TheEditorFollowsTheRecordingTheAudioAndTheName) {
  GreetingEditModel m;
  GreetingEditState s = m.present();
  EXPECT_EQ(s.title, "Nueva grabación");
  EXPECT_EQ(s.audioTitle, "Sin audio");
  EXPECT_EQ(s.mainButton, "Grabar");
  EXPECT_FALSE(s.showPlay);
  EXPECT_FALSE(s.saveEnabled);

  m.recordingElapsed = seconds(3);
  s = m.present();
  EXPECT_EQ(s.audioTitle, "Grabando… 00:03");
  EXPECT_EQ(s.audioSubtitle, "Hablá cerca del micrófono; tocá Detener al terminar");
  EXPECT_EQ(s.mainButton, "Detener");
  EXPECT_FALSE(s.importEnabled);

  m.recordingElapsed.reset();
  m.audioPath = "/a/3.wav";
  m.audioDuration = seconds(4);
  m.name = "   ";
  s = m.present();
  EXPECT_EQ(s.audioTitle, "Audio de 00:04");
  EXPECT_EQ(s.mainButton, "Volver a grabar");
  EXPECT_TRUE(s.showPlay);
  EXPECT_FALSE(s.saveEnabled) << "a blank name";
  m.name = " Feriado ";
  EXPECT_TRUE(m.present().saveEnabled);

  EXPECT_FALSE(GreetingEditModel::longEnough(std::chrono::microseconds(499'999)));
  EXPECT_TRUE(GreetingEditModel::longEnough(std::chrono::microseconds(500'000)));
  EXPECT_EQ(GreetingEditModel::nameFromFile("Saludo.WAV"), "Saludo");
  EXPECT_EQ(GreetingEditModel::nameFromFile("saludo.wav.mp3"), "saludo.wav.mp3");
}

}  // namespace
}  // namespace tavrin
