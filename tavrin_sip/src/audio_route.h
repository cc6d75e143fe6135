#pragma once
// AudioRoute: the devices and the ringtone chosen for one line. Every part is
// optional; an absent one leaves the system's choice.
#include <optional>
#include <string>

namespace tavrin {

struct AudioRoute {
  std::optional<std::string> input{};   // device id
  std::optional<std::string> output{};  // device id
  std::optional<std::string> ringer{};  // device id
  // "builtin:" + a stock ring file name, or a file path.
  std::optional<std::string> ringtone{};

  bool operator==(const AudioRoute&) const = default;
  // "AudioRoute(input: …, output: …, ringer: …, ringtone: …)", absent values as null.
  std::string toString() const;
};

}  // namespace tavrin
