#pragma once
// CallMuteDefaults: how a line starts its calls, separately for the calls the
// operator places on it and the calls the operator answers on it. A line with
// no entry has all four flags false.
#include <optional>

#include <nlohmann/json.hpp>

namespace tavrin {

struct CallMuteDefaults {
  // The fields copyWith may change; an absent one keeps the current value.
  struct Changes {
    std::optional<bool> micOutgoing{};
    std::optional<bool> speakerOutgoing{};
    std::optional<bool> micIncoming{};
    std::optional<bool> speakerIncoming{};
  };

  bool micOutgoing = false;      // microphone muted on calls placed on the line
  bool speakerOutgoing = false;  // playback muted on calls placed on the line
  bool micIncoming = false;      // microphone muted on calls answered on the line
  bool speakerIncoming = false;  // playback muted on calls answered on the line

  bool any() const { return micOutgoing || speakerOutgoing || micIncoming || speakerIncoming; }
  CallMuteDefaults copyWith(const Changes& changes) const;
  bool operator==(const CallMuteDefaults&) const = default;

  // {"micOutgoing", "speakerOutgoing", "micIncoming", "speakerIncoming"}, in this order.
  nlohmann::ordered_json toJson() const;
  // A missing key or null reads as false; a value that is not a boolean throws
  // nlohmann::json::type_error.
  static CallMuteDefaults fromJson(const nlohmann::ordered_json& json);
};

}  // namespace tavrin
