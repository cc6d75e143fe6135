/*
 * Maps free text to an avatar shape without regard to case or outer spaces, so " Circle " gives
 * circular, and an unknown word returns the fallback instead of raising an error.
 */
#include "velkira/src/config/velkira_avatar_shape.h"

#include "velkira/src/config/config_json.h"

VelkiraAvatarShape avatarShapeFromString(const std::optional<std::string>& text,
                                         VelkiraAvatarShape fallback) {
  if (!text) return fallback;
  auto name = velkira_config::lowerCase(velkira_config::trimmed(*text));
  if (name == "circular" || name == "circle") return VelkiraAvatarShape::circular;
  if (name == "m3" || name == "squircle" || name == "rounded") return VelkiraAvatarShape::m3;
  return fallback;
}
