#pragma once
// HistoryRead: the operator's read marks, stored whole under the settings key
// "tavrin_history_read" as {"readUntil": time (only when set), "callIds": [...]}.
//
// An entry is read when its call id was marked one by one, else when it was
// created no later than readUntil. It is notable when it was missed or the
// answering machine or do-not-disturb handled it; it is unseen when it is
// notable and not read, or when its voice message exists and is unheard.
#include <optional>
#include <set>
#include <string>

#include "src/features/history/domain/call_log_entry.h"
#include "src/features/history/domain/voice_message_status.h"

namespace tavrin {

struct HistoryRead {
  std::optional<VelkiraDateTime> readUntil{};
  std::set<std::string> callIds{};

  bool operator==(const HistoryRead&) const = default;
  bool isInitial() const { return !readUntil && callIds.empty(); }

  bool isRead(const CallLogEntry& entry) const;

  VelkiraJson toJson() const;
  // "readUntil" a string or absent (unparsable gives none), "callIds" a list or
  // absent (elements that are not strings skipped); any other shape throws.
  static HistoryRead fromJson(const VelkiraJson& json);
};

bool isNotable(const CallLogEntry& entry);
bool isUnseen(const HistoryRead& read, const CallLogEntry& entry,
              const VoiceMessageStatus* message);

}  // namespace tavrin
