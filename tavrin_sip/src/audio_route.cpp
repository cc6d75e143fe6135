#include "tavrin_sip/src/audio_route.h"

namespace tavrin {

std::string AudioRoute::toString() const {
  auto text = [](const std::optional<std::string>& v) { return v ? *v : std::string("null"); };
  return "AudioRoute(input: " + text(input) + ", output: " + text(output) +
         ", ringer: " + text(ringer) + ", ringtone: " + text(ringtone) + ")";
}

}  // namespace tavrin
