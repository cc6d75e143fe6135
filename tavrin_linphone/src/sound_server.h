#pragma once
// What the desktop's sound server (PulseAudio, or PipeWire speaking its
// protocol) takes as its default microphone and output right now: the devices
// the desktop's own settings choose, and which it changes by itself when a
// headset is plugged in.
//
// libpulse is opened at run time (it is there wherever mediastreamer2's
// PulseAudio cards are); without it, or without a server that answers, there
// is nothing to tell.
#include <optional>
#include <string>

namespace tavrin {

struct SoundServerDefaults {
  // The description of the default source (the name mediastreamer2 gives its
  // card), when that source is a microphone: never the monitor of an output,
  // which a server makes its default when it has no microphone at all.
  std::optional<std::string> microphone;
  // The description of the default sink.
  std::optional<std::string> output;
};

// How long a question may hold the caller: the server is a local socket and
// answers within a millisecond or two.
inline constexpr int kSoundServerTimeoutMs = 500;

// Asks the server for its defaults, on the calling thread; nothing when no
// server answered in time.
std::optional<SoundServerDefaults> askSoundServerDefaults(int timeoutMs = kSoundServerTimeoutMs);

}  // namespace tavrin
