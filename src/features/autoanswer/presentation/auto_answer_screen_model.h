#pragma once
// What the answering-machine screen of one line shows and what each of its
// controls saves: the display state is computed whole from the line's
// configuration and the greeting library, and every change is one new
// configuration handed to AutoAnswerNotifier::save at once.
#include <optional>
#include <string>
#include <vector>

#include "src/features/autoanswer/domain/auto_answer.h"

namespace tavrin {

struct AutoAnswerScreenState {
  // The switch "Contestador automático".
  bool switchOn = false;
  bool switchLocked = false;  // no greeting: shown off, cannot change
  std::string switchSubtitle;
  // "CUÁNDO ATIENDE"
  std::string delayTitle;  // "Si no se atiende en 15 s"
  int delaySeconds = 15;   // the slider's value
  std::string delayValueLabel;
  // "GRABACIÓN": the first item stands for the general greeting.
  std::vector<std::string> greetingItems;
  int selectedGreeting = 0;
  std::optional<std::string> playPath;  // the line's greeting's file, when it has one
  // "AL TERMINAR EL MENSAJE"
  AfterMessage after = AfterMessage::hangUp;
  bool showRecordLimit = false;
  std::string recordLimitTitle;  // "Grabar hasta 60 s"
  int maxRecordSeconds = 60;
  std::string recordLimitValueLabel;

  bool operator==(const AutoAnswerScreenState&) const = default;
};

class AutoAnswerScreenModel {
 public:
  static constexpr const char* kTitle = "Contestador automático";
  static constexpr const char* kInfo =
      "Si nadie atiende, el contestador atiende la llamada, le reproduce la grabación a quien "
      "llama y después hace lo que elijas. Funciona con la app abierta y la línea registrada, "
      "aunque estés en otra llamada (no la escuchás ni te escucha). Para que atienda solo sin "
      "otras llamadas: Ajustes > Automáticos: una llamada a la vez.";
  static constexpr int kDelayMax = 60;
  static constexpr int kDelayDivisions = 12;
  static constexpr int kRecordMin = 15;
  static constexpr int kRecordMax = 300;
  static constexpr int kRecordDivisions = 19;

  static AutoAnswerScreenState present(const AutoAnswerConfig& config,
                                       const GreetingLibrary& library);

  // "a los 5 s", or "al instante" for 0.
  static std::string delayPhrase(int seconds);

  // A slider's value moved to its nearest division: 0, 5, … 60 for the
  // delay, 15, 30, … 300 for the recording limit.
  static int snappedDelay(double sliderValue);
  static int snappedMaxRecord(double sliderValue);

  // The configuration each control saves.
  static AutoAnswerConfig withEnabled(const AutoAnswerConfig& config, bool on);
  static AutoAnswerConfig withDelay(const AutoAnswerConfig& config, double sliderValue);
  // Item 0 is the general greeting; item i the library's greeting i - 1.
  static AutoAnswerConfig withGreetingItem(const AutoAnswerConfig& config,
                                           const GreetingLibrary& library, int item);
  static AutoAnswerConfig withAfter(const AutoAnswerConfig& config, AfterMessage after);
  static AutoAnswerConfig withMaxRecord(const AutoAnswerConfig& config, double sliderValue);
  // A greeting saved from "Grabar nueva": the line takes it unless it became the
  // general one (then the line stays on the general greeting).
  static std::optional<AutoAnswerConfig> afterNewGreeting(const AutoAnswerConfig& stored,
                                                          const GreetingLibrary& library,
                                                          const Greeting& saved);
};

}  // namespace tavrin
