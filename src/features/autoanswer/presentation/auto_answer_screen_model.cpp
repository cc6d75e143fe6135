#include "src/features/autoanswer/presentation/auto_answer_screen_model.h"

#include <algorithm>
#include <cmath>

#include "src/features/call/presentation/call_texts.h"

namespace tavrin {

namespace {

std::string itemText(const Greeting& greeting) {
  return greeting.name + " (" + formatDuration(greeting.duration) + ")";
}

}  // namespace

std::string AutoAnswerScreenModel::delayPhrase(int seconds) {
  return seconds == 0 ? "al instante" : "a los " + std::to_string(seconds) + " s";
}

AutoAnswerScreenState AutoAnswerScreenModel::present(const AutoAnswerConfig& config,
                                                     const GreetingLibrary& library) {
  AutoAnswerScreenState s;
  const std::optional<Greeting> greeting = library.forConfig(config);
  if (!greeting) {
    s.switchOn = false;
    s.switchLocked = true;
    s.switchSubtitle = "Primero grabá o importá una grabación";
  } else {
    s.switchOn = config.enabled;
    s.switchSubtitle = config.enabled ? "Sí: atiende " + delayPhrase(config.delaySeconds) : "No";
    s.playPath = greeting->path;
  }

  s.delaySeconds = config.delaySeconds;
  s.delayTitle = config.delaySeconds == 0
                     ? "Al instante, sin dejar sonar"
                     : "Si no se atiende en " + std::to_string(config.delaySeconds) + " s";
  s.delayValueLabel = delayPhrase(config.delaySeconds);

  const std::optional<Greeting> general = library.general();
  s.greetingItems.push_back(general ? "La general: " + itemText(*general)
                                    : std::string("La general (todavía no hay)"));
  for (std::size_t i = 0; i < library.greetings.size(); ++i) {
    s.greetingItems.push_back(itemText(library.greetings[i]));
    if (config.greetingId == library.greetings[i].id) s.selectedGreeting = static_cast<int>(i) + 1;
  }

  s.after = config.after;
  s.showRecordLimit = config.after == AfterMessage::record;
  s.maxRecordSeconds = config.maxRecordSeconds;
  s.recordLimitTitle = "Grabar hasta " + std::to_string(config.maxRecordSeconds) + " s";
  s.recordLimitValueLabel = std::to_string(config.maxRecordSeconds) + " s";
  return s;
}

AutoAnswerConfig AutoAnswerScreenModel::withEnabled(const AutoAnswerConfig& config, bool on) {
  return config.copyWith({.enabled = on});
}

namespace {

// The nearest of the divisions steps of a slider from min to max.
int snapped(double value, int min, int max, int divisions) {
  const double step = static_cast<double>(max - min) / divisions;
  const double clamped = std::clamp(value, static_cast<double>(min), static_cast<double>(max));
  const long index = std::lround((clamped - min) / step);
  return static_cast<int>(std::lround(min + index * step));
}

}  // namespace

int AutoAnswerScreenModel::snappedDelay(double sliderValue) {
  return snapped(sliderValue, 0, kDelayMax, kDelayDivisions);
}

int AutoAnswerScreenModel::snappedMaxRecord(double sliderValue) {
  return snapped(sliderValue, kRecordMin, kRecordMax, kRecordDivisions);
}

AutoAnswerConfig AutoAnswerScreenModel::withDelay(const AutoAnswerConfig& config,
                                                  double sliderValue) {
  return config.copyWith({.delaySeconds = snappedDelay(sliderValue)});
}

AutoAnswerConfig AutoAnswerScreenModel::withGreetingItem(const AutoAnswerConfig& config,
                                                         const GreetingLibrary& library, int item) {
  if (item <= 0 || item > static_cast<int>(library.greetings.size())) {
    return config.copyWith({.useGeneral = true});
  }
  return config.copyWith({.greetingId = library.greetings[static_cast<std::size_t>(item - 1)].id});
}

AutoAnswerConfig AutoAnswerScreenModel::withAfter(const AutoAnswerConfig& config,
                                                  AfterMessage after) {
  return config.copyWith({.after = after});
}

AutoAnswerConfig AutoAnswerScreenModel::withMaxRecord(const AutoAnswerConfig& config,
                                                      double sliderValue) {
  return config.copyWith({.maxRecordSeconds = snappedMaxRecord(sliderValue)});
}

std::optional<AutoAnswerConfig> AutoAnswerScreenModel::afterNewGreeting(
    const AutoAnswerConfig& stored, const GreetingLibrary& library, const Greeting& saved) {
  if (library.generalId == saved.id) return std::nullopt;
  return stored.copyWith({.greetingId = saved.id});
}

}  // namespace tavrin
