#include "src/features/autoanswer/data/voice_messages_notifier.h"

#include <algorithm>
#include <optional>
#include <set>
#include <utility>

#include "src/features/autoanswer/data/audio_files_io.h"
#include "velkira/src/storage/velkira_storage.h"

namespace tavrin {

VoiceMessagesNotifier::VoiceMessagesNotifier()
    : platform::state::Notifier<std::vector<VoiceMessage>>({}) {}

std::shared_ptr<VoiceMessagesNotifier> VoiceMessagesNotifier::create() {
  auto notifier = std::make_shared<VoiceMessagesNotifier>();
  platform::detach(load(notifier));
  return notifier;
}

platform::Task<void> VoiceMessagesNotifier::load(std::weak_ptr<VoiceMessagesNotifier> weak) {
  try {
    const std::optional<VelkiraJson> stored = co_await VelkiraStorage::getJson(kVoiceMessagesKey);
    auto self = weak.lock();
    if (!stored || !self || !self->mounted()) co_return;
    auto messages = stored->find("messages");
    if (messages == stored->end() || !messages->is_array()) co_return;
    std::vector<VoiceMessage> next = self->state();
    std::set<std::string> inMemory;
    for (const VoiceMessage& m : next) inMemory.insert(m.id);
    for (const VelkiraJson& element : *messages) {
      if (!element.is_object()) continue;
      VoiceMessage message = VoiceMessage::fromJson(element);
      if (inMemory.count(message.id) == 0) next.push_back(std::move(message));
    }
    std::stable_sort(next.begin(), next.end(), [](const VoiceMessage& a, const VoiceMessage& b) {
      return a.receivedAt.isAfter(b.receivedAt);
    });
    self->setState(std::move(next));
  } catch (...) {
    // The list stays as it is.
  }
}

platform::Task<bool> VoiceMessagesNotifier::store(std::vector<VoiceMessage> next) {
  VelkiraJson list = VelkiraJson::array();
  for (const VoiceMessage& m : next) list.push_back(m.toJson());
  VelkiraJson stored = VelkiraJson::object();
  stored["messages"] = std::move(list);
  setState(std::move(next));
  try {
    co_return co_await VelkiraStorage::trySetJson(kVoiceMessagesKey, std::move(stored));
  } catch (...) {
    co_return false;
  }
}

platform::Task<void> VoiceMessagesNotifier::add(VoiceMessage message) {
  std::vector<VoiceMessage> next;
  next.reserve(state().size() + 1);
  const std::string id = message.id;
  next.push_back(std::move(message));
  for (const VoiceMessage& m : state()) {
    if (m.id != id) next.push_back(m);
  }
  co_await store(std::move(next));
}

platform::Task<void> VoiceMessagesNotifier::markHeard(std::string id) {
  std::vector<VoiceMessage> next = state();
  for (VoiceMessage& m : next) {
    if (m.id == id) m.heard = true;
  }
  co_await store(std::move(next));
}

platform::Task<void> VoiceMessagesNotifier::markAllHeard() {
  if (std::all_of(state().begin(), state().end(), [](const VoiceMessage& m) { return m.heard; })) {
    co_return;
  }
  std::vector<VoiceMessage> next = state();
  for (VoiceMessage& m : next) m.heard = true;
  co_await store(std::move(next));
}

platform::Task<void> VoiceMessagesNotifier::remove(std::string id) {
  std::optional<std::string> path;
  std::vector<VoiceMessage> next;
  for (const VoiceMessage& m : state()) {
    if (m.id != id) {
      next.push_back(m);
    } else if (!path) {
      path = m.path;
    }
  }
  const bool written = co_await store(std::move(next));
  if (written && path) co_await deleteAudioFile(*path);
}

platform::Task<void> VoiceMessagesNotifier::clear() {
  std::vector<std::string> paths;
  for (const VoiceMessage& m : state()) paths.push_back(m.path);
  const bool written = co_await store({});
  if (!written) co_return;
  for (const std::string& path : paths) co_await deleteAudioFile(path);
}

}  // namespace tavrin
