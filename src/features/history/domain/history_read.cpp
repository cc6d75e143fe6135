#include "src/features/history/domain/history_read.h"

#include <stdexcept>

namespace tavrin {

bool HistoryRead::isRead(const CallLogEntry& entry) const {
  if (callIds.count(entry.callId()) != 0) return true;
  return readUntil && !entry.createdAt().isAfter(*readUntil);
}

VelkiraJson HistoryRead::toJson() const {
  VelkiraJson j = VelkiraJson::object();
  if (readUntil) j["readUntil"] = readUntil->toLocal().toIso8601String();
  VelkiraJson ids = VelkiraJson::array();
  for (const auto& id : callIds) ids.push_back(id);
  j["callIds"] = std::move(ids);
  return j;
}

HistoryRead HistoryRead::fromJson(const VelkiraJson& json) {
  if (!json.is_object()) throw std::invalid_argument("HistoryRead: not an object");
  HistoryRead read;
  if (auto it = json.find("readUntil"); it != json.end()) {
    if (!it->is_string()) throw std::invalid_argument("HistoryRead: readUntil must be a string");
    read.readUntil = VelkiraDateTime::tryParse(it->get<std::string>());
  }
  if (auto it = json.find("callIds"); it != json.end()) {
    if (!it->is_array()) throw std::invalid_argument("HistoryRead: callIds must be a list");
    for (const auto& id : *it) {
      if (id.is_string()) read.callIds.insert(id.get<std::string>());
    }
  }
  return read;
}

bool isNotable(const CallLogEntry& entry) {
  if (entry.outcome() == CallOutcome::missed) return true;
  const auto& how = entry.autoHandled();
  return how == AutoHandled::answeringMachine || how == AutoHandled::doNotDisturb;
}

bool isUnseen(const HistoryRead& read, const CallLogEntry& entry,
              const VoiceMessageStatus* message) {
  if (isNotable(entry) && !read.isRead(entry)) return true;
  return message && !message->heard;
}

}  // namespace tavrin
