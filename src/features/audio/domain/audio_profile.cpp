/*
 * Writes audio profiles as JSON, makes ids for new ones from the clock, and supplies the shared
 * built-in profile.
 */
#include "src/features/audio/domain/audio_profile.h"

#include <chrono>

namespace tavrin {

nlohmann::ordered_json AudioProfile::toJson() const {
  nlohmann::ordered_json out = {{"id", id}, {"name", name}};
  if (input) out["input"] = input->toJson();
  if (output) out["output"] = output->toJson();
  if (ringer) out["ringer"] = ringer->toJson();
  return out;
}

std::string AudioProfile::newId() {
  const auto us = std::chrono::duration_cast<std::chrono::microseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
  return "ap-" + std::to_string(us);
}

const AudioProfile& autoProfile() {
  // Built on first use and kept until the program ends, so references to it, such as those
  // AudioSettings::byId returns, stay valid.
  static const AudioProfile profile{kAutoProfileId, kAutoProfileName, {}, {}, {}};
  return profile;
}

}  // namespace tavrin
