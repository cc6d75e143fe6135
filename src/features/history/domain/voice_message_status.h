#pragma once
// What the history needs of a voice message: its id (the id of its call) and
// whether the operator has heard it. The voice messages feed the history through
// historyVoiceMessagesProvider and voiceMessageMarksProvider.
#include <string>

#include "platform/async/task.h"

namespace tavrin {

struct VoiceMessageStatus {
  std::string id;
  bool heard = false;
};

// The operations of the voice messages that the read marks call.
class VoiceMessageMarks {
 public:
  virtual ~VoiceMessageMarks() = default;
  virtual platform::Task<void> markHeard(std::string id) = 0;
  virtual platform::Task<void> markAllHeard() = 0;
};

}  // namespace tavrin
