#include "src/features/autoanswer/data/auto_answer_repository.h"

#include <algorithm>
#include <utility>

#include "src/features/autoanswer/data/audio_files_io.h"
#include "velkira/src/storage/velkira_storage.h"

namespace tavrin {

// ---- Configurations ----

AutoAnswerNotifier::AutoAnswerNotifier()
    : platform::state::Notifier<OrderedMap<AutoAnswerConfig>>({}) {}

std::shared_ptr<AutoAnswerNotifier> AutoAnswerNotifier::create() {
  auto notifier = std::make_shared<AutoAnswerNotifier>();
  platform::detach(load(notifier));
  return notifier;
}

platform::Task<void> AutoAnswerNotifier::load(std::weak_ptr<AutoAnswerNotifier> weak) {
  try {
    const std::optional<VelkiraJson> stored = co_await VelkiraStorage::getJson(kAutoAnswerKey);
    auto self = weak.lock();
    if (!stored || !self || !self->mounted()) co_return;
    OrderedMap<AutoAnswerConfig> loaded;
    for (const auto& [lineId, value] : stored->items()) {
      if (value.is_object()) loaded[lineId] = AutoAnswerConfig::fromJson(value);
    }
    // What was saved while the load ran is newer than what it read.
    for (const auto& [lineId, config] : self->state()) loaded[lineId] = config;
    self->setState(std::move(loaded));
  } catch (...) {
    // The configurations stay as they are.
  }
}

AutoAnswerConfig AutoAnswerNotifier::of(const std::string& lineId) const {
  auto it = state().find(lineId);
  return it == state().end() ? AutoAnswerConfig{} : it->second;
}

platform::Task<void> AutoAnswerNotifier::store(OrderedMap<AutoAnswerConfig> next) {
  VelkiraJson stored = VelkiraJson::object();
  for (const auto& [lineId, config] : next) stored[lineId] = config.toJson();
  setState(std::move(next));
  try {
    co_await VelkiraStorage::setJson(kAutoAnswerKey, std::move(stored));
  } catch (...) {
    // The change stays in memory for this run.
  }
}

platform::Task<void> AutoAnswerNotifier::save(std::string lineId, AutoAnswerConfig config) {
  OrderedMap<AutoAnswerConfig> next = state();
  next[lineId] = std::move(config);
  return store(std::move(next));
}

platform::Task<void> AutoAnswerNotifier::remove(std::string lineId) {
  OrderedMap<AutoAnswerConfig> next = state();
  next.erase(lineId);
  return store(std::move(next));
}

platform::Task<void> AutoAnswerNotifier::forgetGreeting(std::string greetingId) {
  OrderedMap<AutoAnswerConfig> next = state();
  bool changed = false;
  for (auto& [lineId, config] : next) {
    if (config.greetingId == greetingId) {
      config = config.copyWith({.useGeneral = true});
      changed = true;
    }
  }
  if (!changed) return platform::Task<void>::ready();
  return store(std::move(next));
}

// ---- Greetings ----

GreetingsNotifier::GreetingsNotifier(GreetingLibrary initial)
    : platform::state::Notifier<GreetingLibrary>(std::move(initial)) {}

std::shared_ptr<GreetingsNotifier> GreetingsNotifier::create() {
  auto notifier = std::make_shared<GreetingsNotifier>();
  platform::detach(load(notifier));
  return notifier;
}

platform::Task<void> GreetingsNotifier::load(std::weak_ptr<GreetingsNotifier> weak) {
  try {
    const std::optional<VelkiraJson> stored = co_await VelkiraStorage::getJson(kGreetingsKey);
    auto self = weak.lock();
    if (!stored || !self || !self->mounted() || !self->state().greetings.empty()) co_return;
    self->setState(GreetingLibrary::fromJson(*stored));
  } catch (...) {
    // The library stays as it is.
  }
}

platform::Task<bool> GreetingsNotifier::store(GreetingLibrary next) {
  VelkiraJson stored = next.toJson();
  setState(std::move(next));
  try {
    co_return co_await VelkiraStorage::trySetJson(kGreetingsKey, std::move(stored));
  } catch (...) {
    co_return false;
  }
}

platform::Task<void> GreetingsNotifier::save(Greeting greeting) {
  GreetingLibrary next = state();
  std::optional<std::string> oldPath;
  auto it = std::find_if(next.greetings.begin(), next.greetings.end(),
                         [&](const Greeting& g) { return g.id == greeting.id; });
  if (it != next.greetings.end()) {
    if (it->path != greeting.path) oldPath = it->path;
    *it = greeting;
  } else {
    next.greetings.push_back(greeting);
  }
  if (!next.general()) next.generalId = greeting.id;
  const bool written = co_await store(std::move(next));
  // Until the new library is stored, the stored one still plays the old file.
  if (written && oldPath) co_await deleteAudioFile(*oldPath);
}

platform::Task<void> GreetingsNotifier::remove(std::string id) {
  GreetingLibrary next = state();
  auto it = std::find_if(next.greetings.begin(), next.greetings.end(),
                         [&](const Greeting& g) { return g.id == id; });
  if (it == next.greetings.end()) co_return;
  const std::string path = it->path;
  next.greetings.erase(it);
  if (next.generalId == id) next.generalId.reset();
  const bool written = co_await store(std::move(next));
  if (written) co_await deleteAudioFile(path);
}

platform::Task<void> GreetingsNotifier::setGeneral(std::string id) {
  GreetingLibrary next = state();
  next.generalId = std::move(id);
  co_await store(std::move(next));
}

}  // namespace tavrin
