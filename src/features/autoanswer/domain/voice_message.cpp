#include "src/features/autoanswer/domain/voice_message.h"

namespace tavrin {

namespace {

constexpr const char* kRecord = "VoiceMessage";

const VelkiraJson* presentField(const VelkiraJson& json, const char* key) {
  auto it = json.find(key);
  if (it == json.end() || it->is_null()) return nullptr;
  return &*it;
}

std::string requiredString(const VelkiraJson& json, const char* key) {
  const VelkiraJson* v = presentField(json, key);
  if (!v || !v->is_string()) {
    throw AutoAnswerFormatError(std::string(kRecord) + ": \"" + key + "\" is missing or no text");
  }
  return v->get<std::string>();
}

}  // namespace

VelkiraJson VoiceMessage::toJson() const {
  VelkiraJson json = VelkiraJson::object();
  json["id"] = id;
  json["accountId"] = accountId;
  json["remoteUser"] = remoteUser;
  if (remoteDisplayName) json["remoteDisplayName"] = *remoteDisplayName;
  json["receivedAt"] = receivedAt.toLocal().toIso8601String();
  json["durationMs"] = duration.count() / 1000;
  json["path"] = path;
  json["heard"] = heard;
  return json;
}

VoiceMessage VoiceMessage::fromJson(const VelkiraJson& json) {
  if (!json.is_object()) throw AutoAnswerFormatError("VoiceMessage is not an object");
  VoiceMessage message;
  message.id = requiredString(json, "id");
  message.accountId = requiredString(json, "accountId");
  message.remoteUser = requiredString(json, "remoteUser");
  if (const VelkiraJson* v = presentField(json, "remoteDisplayName")) {
    if (!v->is_string())
      throw AutoAnswerFormatError("VoiceMessage: \"remoteDisplayName\" is no text");
    message.remoteDisplayName = v->get<std::string>();
  }
  const std::string receivedAt = requiredString(json, "receivedAt");
  auto parsed = VelkiraDateTime::tryParse(receivedAt);
  if (!parsed) throw AutoAnswerFormatError("VoiceMessage: \"receivedAt\" is no time");
  message.receivedAt = parsed->toLocal();
  if (const VelkiraJson* v = presentField(json, "durationMs")) {
    if (!v->is_number_integer())
      throw AutoAnswerFormatError("VoiceMessage: \"durationMs\" is no integer");
    message.duration = std::chrono::milliseconds(v->get<std::int64_t>());
  }
  message.path = requiredString(json, "path");
  if (const VelkiraJson* v = presentField(json, "heard")) {
    if (!v->is_boolean()) throw AutoAnswerFormatError("VoiceMessage: \"heard\" is no boolean");
    message.heard = v->get<bool>();
  }
  return message;
}

}  // namespace tavrin
