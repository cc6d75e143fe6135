/*
 * Parses the profile screen settings over a fallback record and writes them back. Flags are
 * settled one by one, so a section that names a single flag changes only that one. The two avatar
 * lists go through textList, which replaces a list whole and never merges it. toJson writes each
 * field, false flags and empty lists included, so its flags and lists read back the same over
 * another fallback.
 */
#include "velkira/src/config/velkira_profile_config.h"

using namespace velkira_config;

namespace {

// A list replaces the fallback's, its elements taken as texts; anything else keeps it.
std::vector<std::string> textList(const VelkiraJson& json, const char* key,
                                  const std::vector<std::string>& fallback) {
  const auto* list = valueOf(json, key);
  // An empty array still counts as a list, so [] clears the defaults, while null or a single text
  // keeps them.
  if (!list || !list->is_array()) return fallback;
  std::vector<std::string> out;
  // No element is skipped: [1, "a"] gives two entries, the number in its text form.
  for (const auto& element : *list) out.push_back(textForm(element));
  return out;
}

}  // namespace

VelkiraProfileConfig VelkiraProfileConfig::fromJson(const VelkiraJson& json,
                                                    const VelkiraProfileConfig& fallback) {
  VelkiraProfileConfig p;
  // The reader passes on an absent text as nullopt, and the conversion receives the enum fallback,
  // since the text reader could not return one.
  p.avatarShape =
      avatarShapeFromString(readOptionalString(json, {"avatarShape", "profileShape"}, std::nullopt),
                            fallback.avatarShape);
  p.allowCreateProfile = readBool(json, {"allowCreateProfile"}, fallback.allowCreateProfile);
  p.allowEditName = readBool(json, {"allowEditName"}, fallback.allowEditName);
  p.allowAvatarChange = readBool(json, {"allowAvatarChange"}, fallback.allowAvatarChange);
  p.allowPhotoSelection = readBool(json, {"allowPhotoSelection"}, fallback.allowPhotoSelection);
  p.allowCameraCapture = readBool(json, {"allowCameraCapture"}, fallback.allowCameraCapture);
  p.allowGalleryPicker = readBool(json, {"allowGalleryPicker"}, fallback.allowGalleryPicker);
  p.showThemeSelector = readBool(json, {"showThemeSelector"}, fallback.showThemeSelector);
  p.showLanguageSelector = readBool(json, {"showLanguageSelector"}, fallback.showLanguageSelector);
  p.showOrientationSelector =
      readBool(json, {"showOrientationSelector"}, fallback.showOrientationSelector);
  p.showDeviceProfileSelector =
      readBool(json, {"showDeviceProfileSelector"}, fallback.showDeviceProfileSelector);
  p.allowSignOut = readBool(json, {"allowSignOut"}, fallback.allowSignOut);
  p.allowUserModes = readBool(json, {"allowUserModes"}, fallback.allowUserModes);
  p.allowFreeUser = readBool(json, {"allowFreeUser"}, fallback.allowFreeUser);
  // The lists are independent: giving only emojis leaves the photos at the fallback's.
  p.defaultAvatarEmojis = textList(json, "defaultAvatarEmojis", fallback.defaultAvatarEmojis);
  p.defaultAvatarPhotos = textList(json, "defaultAvatarPhotos", fallback.defaultAvatarPhotos);
  return p;
}

VelkiraJson VelkiraProfileConfig::toJson() const {
  VelkiraJson j = VelkiraJson::object();
  // Written as a name, the form fromJson hands to avatarShapeFromString.
  j["avatarShape"] = nameOf(avatarShape);
  j["allowCreateProfile"] = allowCreateProfile;
  j["allowEditName"] = allowEditName;
  j["allowAvatarChange"] = allowAvatarChange;
  j["allowPhotoSelection"] = allowPhotoSelection;
  j["allowCameraCapture"] = allowCameraCapture;
  j["allowGalleryPicker"] = allowGalleryPicker;
  j["showThemeSelector"] = showThemeSelector;
  j["showLanguageSelector"] = showLanguageSelector;
  j["showOrientationSelector"] = showOrientationSelector;
  j["showDeviceProfileSelector"] = showDeviceProfileSelector;
  j["allowSignOut"] = allowSignOut;
  j["allowUserModes"] = allowUserModes;
  j["allowFreeUser"] = allowFreeUser;
  j["defaultAvatarEmojis"] = defaultAvatarEmojis;
  j["defaultAvatarPhotos"] = defaultAvatarPhotos;
  return j;
}
