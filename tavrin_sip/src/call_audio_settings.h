#pragma once
// CallAudioSettings: the jitter buffer and echo cancellation the engine applies
// to the library core. Both values are required.
#include <cstddef>
#include <functional>
#include <string>

namespace tavrin {

struct CallAudioSettings {
  CallAudioSettings(int jitterBufferMs, bool echoCancellation)
      : jitterBufferMs(jitterBufferMs), echoCancellation(echoCancellation) {}

  int jitterBufferMs;  // nominal size of the (always adaptive) jitter buffer
  bool echoCancellation;

  bool operator==(const CallAudioSettings&) const = default;
  std::size_t hash() const {
    return std::hash<int>{}(jitterBufferMs)*31u + std::hash<bool>{}(echoCancellation);
  }
  // "CallAudioSettings(jitterBufferMs: 120, echoCancellation: true)".
  std::string toString() const {
    return "CallAudioSettings(jitterBufferMs: " + std::to_string(jitterBufferMs) +
           ", echoCancellation: " + (echoCancellation ? "true" : "false") + ")";
  }
};

}  // namespace tavrin

template <>
struct std::hash<tavrin::CallAudioSettings> {
  std::size_t operator()(const tavrin::CallAudioSettings& s) const { return s.hash(); }
};
