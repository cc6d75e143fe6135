#pragma once
// AudioProfile: the three sound devices a line uses (microphone, the call's
// output, the device the ringer sounds on), each optional: absent leaves the
// system's device. The built-in profile "Automático" (id "auto") sets none and
// is never stored.
//
// JSON: {"id", "name", "input", "output", "ringer"} in this order, each device
// written only when set, as {"id", "name"}.
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace tavrin {

// One chosen device: the engine's id and the name it had when chosen, shown
// while the device is absent. Equal when the ids are equal.
struct DeviceChoice {
  std::string id;
  std::string name;

  bool operator==(const DeviceChoice& other) const { return id == other.id; }
  nlohmann::ordered_json toJson() const { return {{"id", id}, {"name", name}}; }
};

inline constexpr const char* kAutoProfileId = "auto";
inline constexpr const char* kAutoProfileName = "Automático";

struct AudioProfile {
  std::string id;  // "ap-" + creation time in µs, or "auto"
  std::string name;
  std::optional<DeviceChoice> input;
  std::optional<DeviceChoice> output;
  std::optional<DeviceChoice> ringer;

  bool isAuto() const { return id == kAutoProfileId; }
  bool operator==(const AudioProfile&) const = default;

  nlohmann::ordered_json toJson() const;
  // "ap-" + the current time in microseconds since the epoch.
  static std::string newId();
};

// The built-in profile.
const AudioProfile& autoProfile();

}  // namespace tavrin
