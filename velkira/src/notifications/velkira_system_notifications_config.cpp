/*
 * Reads the notification settings from JSON over a fallback and writes them back in the same
 * shape. A channels list or windows section that is absent or of the wrong type is taken from the
 * fallback. Writing leaves out the windows section when neither identifier is set, so reading that
 * output back gives the fallback's identifiers.
 */
#include "velkira/src/notifications/velkira_system_notifications_config.h"

using namespace velkira_config;

VelkiraSystemNotificationsConfig VelkiraSystemNotificationsConfig::fromJson(
    const VelkiraJson& json, const VelkiraSystemNotificationsConfig& fallback) {
  VelkiraSystemNotificationsConfig c;
  c.enabled = readBool(json, {"enabled"}, fallback.enabled);
  // A list that is present replaces the fallback's channels whole, with no merging by id; an empty
  // list therefore gives no channels.
  if (const auto* list = valueOf(json, "channels"); list && list->is_array()) {
    size_t i = 0;
    for (const auto& element : *list) {
      // The index also counts elements that are skipped: in [5, {...}] the object is read as
      // channels.1, its place in the JSON.
      std::string at = "channels." + std::to_string(i++);
      if (!element.is_object()) continue;
      c.channels.push_back(
          inSection(at, [&] { return VelkiraNotificationChannel::fromJson(element); }));
    }
  } else {
    c.channels = fallback.channels;
  }
  if (const auto* windows = valueOf(json, "windows"); windows && windows->is_object()) {
    inSection("windows", [&] {
      c.appUserModelId = readOptionalString(*windows, {"appUserModelId"}, fallback.appUserModelId);
      c.guid = readOptionalString(*windows, {"guid"}, fallback.guid);
    });
  } else {
    c.appUserModelId = fallback.appUserModelId;
    c.guid = fallback.guid;
  }
  return c;
}

VelkiraJson VelkiraSystemNotificationsConfig::toJson() const {
  VelkiraJson j = VelkiraJson::object();
  j["enabled"] = enabled;
  VelkiraJson list = VelkiraJson::array();
  for (const auto& channel : channels) list.push_back(channel.toJson());
  j["channels"] = std::move(list);
  if (appUserModelId || guid) {
    VelkiraJson windows = VelkiraJson::object();
    if (appUserModelId) windows["appUserModelId"] = *appUserModelId;
    if (guid) windows["guid"] = *guid;
    j["windows"] = std::move(windows);
  }
  return j;
}
