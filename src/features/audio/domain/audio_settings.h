#pragma once
// AudioSettings: the operator's audio profiles and which one each line,
// central and the whole program uses. Immutable; every change makes a new
// value. `profiles` never holds the built-in profile; `assignment` holds
// profile ids ("auto" included at the line and central levels, so that they
// can choose "Automático" against the level above).
//
// Stored under "tavrin_audio" as {"profiles": [...], "assignment": cascade}.
// Reading it is strict where a half-read value would mislead: a profile
// without a string id or name, or with a device name that is not a string,
// makes the whole value unreadable (fromJson gives none). Elements of
// "profiles" that are not objects and device entries without a string id are
// skipped; assignment values survive only when they are "auto" or a read
// profile's id.
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "src/features/audio/domain/audio_profile.h"
#include "src/features/settings/domain/cascade.h"

namespace tavrin {

inline constexpr const char* kAudioSettingsKey = "tavrin_audio";

struct AudioSettings {
  std::vector<AudioProfile> profiles;
  Cascade<std::string> assignment;

  // The built-in profile, then `profiles`.
  std::vector<AudioProfile> all() const;
  // The profile with that id; "auto", none or an unknown id give the built-in one.
  const AudioProfile& byId(const std::optional<std::string>& id) const;
  // The profile a line of that central uses, and where the choice came from.
  Resolved<AudioProfile> forLine(const std::optional<std::string>& accountId,
                                 const std::optional<std::string>& centralId) const;
  // What the level would use without a value of its own.
  Resolved<AudioProfile> inherited(CascadeLevel level,
                                   const std::optional<std::string>& centralId) const;
  // How many line and central entries name the profile (the global one is not counted).
  int assignedCount(const std::string& profileId) const;

  nlohmann::ordered_json toJson() const;
  static std::optional<AudioSettings> fromJson(const nlohmann::ordered_json& json);
};

}  // namespace tavrin
