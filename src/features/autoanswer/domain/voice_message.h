#pragma once
// VoiceMessage: what a caller said to the answering machine, recorded into a
// WAV file while the call lasted. Its id is the SIP call id, which joins it to
// the call's history entry.
//
// JSON form, keys in this order: "id", "accountId", "remoteUser",
// "remoteDisplayName" (only when present), "receivedAt" (local ISO-8601),
// "durationMs", "path", "heard". The five texts but the display name are
// required; a missing "durationMs" reads as 0 and a missing "heard" as false.
// A missing required field or one of the wrong type throws
// AutoAnswerFormatError.
#include <chrono>
#include <optional>
#include <string>

#include "src/features/autoanswer/domain/auto_answer.h"
#include "velkira/src/config/config_json.h"
#include "velkira/src/data/velkira_date_time.h"

namespace tavrin {

struct VoiceMessage {
  std::string id;         // the call's id
  std::string accountId;  // the line the call came in on
  std::string remoteUser;
  std::optional<std::string> remoteDisplayName{};
  VelkiraDateTime receivedAt{};           // when the recording began, local time
  std::chrono::microseconds duration{0};  // from the start of recording to the call's end
  std::string path;                       // the WAV file
  bool heard = false;

  bool operator==(const VoiceMessage&) const = default;

  VelkiraJson toJson() const;
  static VoiceMessage fromJson(const VelkiraJson& json);
};

}  // namespace tavrin
