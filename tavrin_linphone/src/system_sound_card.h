#pragma once
// The system's sound card ("Del sistema"): a sound card of the engine's own
// that is whatever the desktop takes as its default microphone and output at
// the moment a stream opens (a call's audio, a ring, a playback, a
// microphone test), so a headset plugged in between two calls is the next
// one's device.
//
// mediastreamer2 makes one PulseAudio card per source and sink, each bound to
// its device, and its default card is simply the first one found: neither
// follows the desktop. This card asks the sound server (sound_server.h) for
// its defaults when a stream opens and hands the stream to mediastreamer2's
// card of that device. A monitor of an output is never a microphone: with no
// microphone at all the stream records silence from a silent source (as
// mediastreamer2's cards leave monitors out, the library would otherwise fall
// back to its ALSA card, which under a sound server records the server's
// default source: that very monitor).
//
// The card exists only while a sound server answers, and it is the engine's
// alone: the device lists the engine shows leave it out. It stays registered
// for the core's life, across sound-device reloads.
#include <optional>
#include <string>

#include "tavrin_linphone/src/bindings.h"

namespace tavrin {

// Registers the card with the running core's sound cards; it appears at the
// next reload of the library's devices.
void registerSystemSoundCard(const LinphoneBindings& lp, LinphoneCore* core);

// Whether the library device is the system's sound card.
bool isSystemSoundCard(const LinphoneBindings& lp, const LinphoneAudioDevice* device);

// Whether the library has a card for each of the sound server's current
// defaults (the microphone only when the default is one); true when no server
// answers, since a reload would find nothing new then.
bool systemDefaultsListed(const LinphoneBindings& lp, LinphoneCore* core);

}  // namespace tavrin
