#include "src/features/autoanswer/domain/auto_answer.h"

namespace tavrin {

AutoAnswerConfig AutoAnswerConfig::copyWith(const Changes& changes) const {
  AutoAnswerConfig next = *this;
  if (changes.enabled) next.enabled = *changes.enabled;
  if (changes.delaySeconds) next.delaySeconds = *changes.delaySeconds;
  if (changes.after) next.after = *changes.after;
  if (changes.maxRecordSeconds) next.maxRecordSeconds = *changes.maxRecordSeconds;
  if (changes.useGeneral) {
    next.greetingId.reset();
  } else if (changes.greetingId) {
    next.greetingId = changes.greetingId;
  }
  return next;
}

std::optional<Greeting> GreetingLibrary::byId(const std::optional<std::string>& id) const {
  if (!id) return std::nullopt;
  for (const Greeting& greeting : greetings) {
    if (greeting.id == *id) return greeting;
  }
  return std::nullopt;
}

std::optional<Greeting> GreetingLibrary::forConfig(const AutoAnswerConfig& config) const {
  if (auto own = byId(config.greetingId)) return own;
  return general();
}

}  // namespace tavrin
