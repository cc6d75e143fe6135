#pragma once
// The shape of profile avatars.
#include <optional>
#include <string>

enum class VelkiraAvatarShape { m3, circular };

inline const char* nameOf(VelkiraAvatarShape shape) {
  return shape == VelkiraAvatarShape::circular ? "circular" : "m3";
}

// Trimmed and lower-cased: "circular" or "circle" -> circular; "m3", "squircle" or
// "rounded" -> m3; absent or anything else -> fallback.
VelkiraAvatarShape avatarShapeFromString(const std::optional<std::string>& text,
                                         VelkiraAvatarShape fallback);
