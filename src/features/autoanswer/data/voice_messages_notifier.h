#pragma once
// The voice messages callers left on the answering machine, newest first,
// behind voiceMessagesProvider and stored under the settings key
// "tavrin_voice_messages" as {"messages": [...]}.
//
// The stored list is loaded once, when the provider creates the holder, and
// nothing waits for it: the stored messages join those added meanwhile (an id
// already in memory wins) and the whole list is sorted newest first. One
// unreadable message drops the whole load.
//
// Every change replaces the list at once, then rewrites the whole key, and only
// then touches files: a message's file is deleted once the list without it is
// safely stored, so a failed write never leaves a stored message without its
// recording.
#include <memory>
#include <string>
#include <vector>

#include "platform/async/task.h"
#include "platform/state/container.h"
#include "src/features/autoanswer/domain/voice_message.h"

namespace tavrin {

inline constexpr const char* kVoiceMessagesKey = "tavrin_voice_messages";

class VoiceMessagesNotifier : public platform::state::Notifier<std::vector<VoiceMessage>> {
 public:
  VoiceMessagesNotifier();
  // A holder whose load has started.
  static std::shared_ptr<VoiceMessagesNotifier> create();

  // Puts the message first, replacing one with the same id. Never fails.
  platform::Task<void> add(VoiceMessage message);
  // Every message with the id is heard; stored even when none matched.
  platform::Task<void> markHeard(std::string id);
  // Every message is heard; nothing is stored when all already were.
  platform::Task<void> markAllHeard();
  // Removes the messages with the id and, once that is stored, the file of the
  // first of them. File errors reach the caller. ("delete" is a C++ keyword.)
  platform::Task<void> remove(std::string id);
  // Removes every message and, once that is stored, their files one by one.
  platform::Task<void> clear();

 private:
  static platform::Task<void> load(std::weak_ptr<VoiceMessagesNotifier> weak);
  // Replaces the list and writes it; true when the write reached the store.
  platform::Task<bool> store(std::vector<VoiceMessage> next);
};

inline const platform::state::NotifierProvider<VoiceMessagesNotifier> voiceMessagesProvider{
    "voiceMessagesProvider", [](platform::state::Ref&) { return VoiceMessagesNotifier::create(); }};

}  // namespace tavrin
