#pragma once
// A desktop-notification channel: an id with a title, a default switch and the
// settings a mobile platform would honour. Two channels are equal when their ids are.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "velkira/src/config/config_json.h"

enum class VelkiraNotificationImportance { low, defaultImportance, high, max };

const char* nameOf(VelkiraNotificationImportance importance);
// "VelkiraNotificationImportance.high".
std::string toString(VelkiraNotificationImportance importance);

struct VelkiraNotificationChannel {
  std::string id = "general";
  std::string title = "General";
  std::optional<std::string> description;
  bool defaultEnabled = true;
  VelkiraNotificationImportance importance = VelkiraNotificationImportance::defaultImportance;
  bool playSound = true;
  bool enableVibration = true;

  // The driver's channel for notifications that name none or an unregistered one.
  static VelkiraNotificationChannel fallbackChannel();

  // "importance" is the member whose name equals the text exactly; anything else
  // gives defaultImportance.
  static VelkiraNotificationChannel fromJson(const VelkiraJson& json);
  VelkiraJson toJson() const;
  // "VelkiraNotificationChannel(id: …, title: …)".
  std::string toString() const;

  bool operator==(const VelkiraNotificationChannel& other) const { return id == other.id; }
};

template <>
struct std::hash<VelkiraNotificationChannel> {
  std::size_t operator()(const VelkiraNotificationChannel& c) const {
    return std::hash<std::string>()(c.id);
  }
};
