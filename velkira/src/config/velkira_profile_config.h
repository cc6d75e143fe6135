/*
 * Holds the profile screen's permissions, visible selectors and avatar choices as plain values. A
 * default-built record is complete and can serve as the fallback for parsing.
 */
#pragma once
// The profile screen section, "ui.profileScreen" (also VelkiraConfig.profile).
// Read by nothing in this system; kept for the file format.
#include <string>
#include <vector>

#include "velkira/src/config/config_json.h"
#include "velkira/src/config/velkira_avatar_shape.h"

struct VelkiraProfileConfig {
  VelkiraAvatarShape avatarShape = VelkiraAvatarShape::m3;
  bool allowCreateProfile = true;
  bool allowEditName = true;
  bool allowAvatarChange = true;
  bool allowPhotoSelection = true;
  bool allowCameraCapture = true;
  bool allowGalleryPicker = true;
  bool showThemeSelector = true;
  bool showLanguageSelector = true;
  bool showOrientationSelector = true;
  // The one flag that is off unless the configuration turns it on.
  bool showDeviceProfileSelector = false;
  bool allowSignOut = true;
  bool allowUserModes = true;
  bool allowFreeUser = true;
  // A configured list takes the place of this one, so a file that wants to add one emoji has to
  // repeat those it keeps.
  std::vector<std::string> defaultAvatarEmojis = {"👤", "🎮", "🃏", "🎾",    "🏆",    "🎲",       "🎯",
                                                  "🔥", "⭐", "🚀", "⚽",    "🏀",    "🕶️", "⚡",
                                                  "👑", "🐱", "🐶", "🦊", "🦁", "🐼",       "🤖"};
  // Image addresses, not image data; a configured list replaces them in the same way.
  std::vector<std::string> defaultAvatarPhotos = {
      "https://i.pravatar.cc/300?img=11", "https://i.pravatar.cc/300?img=12",
      "https://i.pravatar.cc/300?img=32", "https://i.pravatar.cc/300?img=45",
      "https://i.pravatar.cc/300?img=59", "https://i.pravatar.cc/300?img=68"};

  static VelkiraProfileConfig fromJson(const VelkiraJson& json,
                                       const VelkiraProfileConfig& fallback);
  VelkiraJson toJson() const;
};
