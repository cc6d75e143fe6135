#include "src/features/history/data/stored_voice_message_marks.h"

#include <utility>

#include "src/features/autoanswer/data/voice_messages_notifier.h"

namespace tavrin {

platform::Task<void> StoredVoiceMessageMarks::markHeard(std::string id) {
  if (container_.disposed()) return platform::Task<void>::ready();
  return container_.notifier(voiceMessagesProvider).markHeard(std::move(id));
}

platform::Task<void> StoredVoiceMessageMarks::markAllHeard() {
  if (container_.disposed()) return platform::Task<void>::ready();
  return container_.notifier(voiceMessagesProvider).markAllHeard();
}

}  // namespace tavrin
