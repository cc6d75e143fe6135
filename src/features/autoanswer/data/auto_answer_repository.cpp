#include "src/features/autoanswer/data/auto_answer_repository.h"

#include <utility>

namespace tavrin {

AutoAnswerNotifier::AutoAnswerNotifier()
    : platform::state::Notifier<OrderedMap<AutoAnswerConfig>>({}) {}

AutoAnswerConfig AutoAnswerNotifier::of(const std::string& lineId) const {
  auto it = state().find(lineId);
  return it == state().end() ? AutoAnswerConfig{} : it->second;
}

platform::Task<void> AutoAnswerNotifier::save(std::string lineId, AutoAnswerConfig config) {
  OrderedMap<AutoAnswerConfig> next = state();
  next[lineId] = std::move(config);
  setState(std::move(next));
  co_return;
}

GreetingsNotifier::GreetingsNotifier(GreetingLibrary initial)
    : platform::state::Notifier<GreetingLibrary>(std::move(initial)) {}

}  // namespace tavrin
