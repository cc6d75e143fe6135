/*
 * Converts channels to and from JSON and gives importance levels their text. nameOf serves both
 * directions: toJson writes its result and fromJson compares against it, so changing a string
 * there makes JSON written earlier fall back to the default importance.
 */
#include "velkira/src/notifications/velkira_notification_channel.h"

using namespace velkira_config;

const char* nameOf(VelkiraNotificationImportance importance) {
  switch (importance) {
    case VelkiraNotificationImportance::low:
      return "low";
    case VelkiraNotificationImportance::defaultImportance:
      return "defaultImportance";
    case VelkiraNotificationImportance::high:
      return "high";
    case VelkiraNotificationImportance::max:
      return "max";
  }
  return "defaultImportance";
}

std::string toString(VelkiraNotificationImportance importance) {
  return std::string("VelkiraNotificationImportance.") + nameOf(importance);
}

VelkiraNotificationChannel VelkiraNotificationChannel::fallbackChannel() {
  VelkiraNotificationChannel c;
  // Only the id departs from the member defaults, so the title stays "General".
  c.id = "default";
  return c;
}

VelkiraNotificationChannel VelkiraNotificationChannel::fromJson(const VelkiraJson& json) {
  VelkiraNotificationChannel c;
  c.id = readString(json, {"id"}, c.id);
  c.title = readString(json, {"title"}, c.title);
  c.description = readOptionalString(json, {"description"}, std::nullopt);
  c.defaultEnabled = readBool(json, {"defaultEnabled"}, true);
  // The type check comes before the text is read, so a number here leaves the default importance
  // in place. So does "High", because the comparison is case-sensitive and no member matches it.
  if (const auto* importance = valueOf(json, "importance"); importance && importance->is_string()) {
    for (auto member :
         {VelkiraNotificationImportance::low, VelkiraNotificationImportance::defaultImportance,
          VelkiraNotificationImportance::high, VelkiraNotificationImportance::max}) {
      if (importance->get<std::string>() == nameOf(member)) c.importance = member;
    }
  }
  c.playSound = readBool(json, {"playSound"}, true);
  c.enableVibration = readBool(json, {"enableVibration"}, true);
  return c;
}

VelkiraJson VelkiraNotificationChannel::toJson() const {
  VelkiraJson j = VelkiraJson::object();
  j["id"] = id;
  j["title"] = title;
  // An absent description omits the key instead of writing null, and fromJson falls back to none
  // for a missing key.
  if (description) j["description"] = *description;
  j["defaultEnabled"] = defaultEnabled;
  j["importance"] = nameOf(importance);
  j["playSound"] = playSound;
  j["enableVibration"] = enableVibration;
  return j;
}

std::string VelkiraNotificationChannel::toString() const {
  return "VelkiraNotificationChannel(id: " + id + ", title: " + title + ")";
}
