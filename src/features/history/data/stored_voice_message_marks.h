#pragma once
// The history's way to mark the answering machine's voice messages heard: the
// operations of voiceMessagesProvider, reached through the container at the
// moment of the call (nothing once the container is gone).
#include <string>

#include "platform/async/task.h"
#include "platform/state/container.h"
#include "src/features/history/domain/voice_message_status.h"

namespace tavrin {

class StoredVoiceMessageMarks final : public VoiceMessageMarks {
 public:
  explicit StoredVoiceMessageMarks(platform::state::Container& container) : container_(container) {}

  platform::Task<void> markHeard(std::string id) override;
  platform::Task<void> markAllHeard() override;

 private:
  platform::state::Container& container_;
};

}  // namespace tavrin
