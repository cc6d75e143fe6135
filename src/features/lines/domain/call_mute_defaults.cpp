#include "src/features/lines/domain/call_mute_defaults.h"

namespace tavrin {

namespace {

bool flag(const nlohmann::ordered_json& json, const char* key) {
  auto it = json.find(key);
  if (it == json.end() || it->is_null()) return false;
  return it->get<bool>();  // type_error for any other type
}

}  // namespace

CallMuteDefaults CallMuteDefaults::copyWith(const Changes& changes) const {
  CallMuteDefaults next = *this;
  if (changes.micOutgoing) next.micOutgoing = *changes.micOutgoing;
  if (changes.speakerOutgoing) next.speakerOutgoing = *changes.speakerOutgoing;
  if (changes.micIncoming) next.micIncoming = *changes.micIncoming;
  if (changes.speakerIncoming) next.speakerIncoming = *changes.speakerIncoming;
  return next;
}

nlohmann::ordered_json CallMuteDefaults::toJson() const {
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  json["micOutgoing"] = micOutgoing;
  json["speakerOutgoing"] = speakerOutgoing;
  json["micIncoming"] = micIncoming;
  json["speakerIncoming"] = speakerIncoming;
  return json;
}

CallMuteDefaults CallMuteDefaults::fromJson(const nlohmann::ordered_json& json) {
  if (!json.is_object()) {
    throw nlohmann::json::type_error::create(302, "CallMuteDefaults: not an object", &json);
  }
  CallMuteDefaults defaults;
  defaults.micOutgoing = flag(json, "micOutgoing");
  defaults.speakerOutgoing = flag(json, "speakerOutgoing");
  defaults.micIncoming = flag(json, "micIncoming");
  defaults.speakerIncoming = flag(json, "speakerIncoming");
  return defaults;
}

}  // namespace tavrin
