#pragma once
// The system's sound card ("Del sistema"): a sound card of the engine's own
// that is whatever the desktop takes as its default microphone and output at
// the moment a stream opens (a call's audio, a ring, a playback, a
// microphone test), so a headset plugged in between two calls is the next
// one's device.
//
// mediastreamer2's default card is simply the first one found, and its cards
// are each bound to one device: neither follows the desktop. This card reads
// the sound server's defaults from what SoundServer (sound_server.h) already
// knows, without asking the server anything, and opens the stream on the
// default device itself, by the server's own name of it (two devices may read
// alike), with the engine's filters (server_sound_filters.h). A monitor of an
// output is never a microphone: with no microphone at all the stream records
// silence. While no server answers, the stream records silence and plays
// nowhere, and takes the defaults up once a server answers again; on a desktop that has had no
// sound server at all in this run, the library's first card of the kind (ALSA) stands in.
//
// The card is registered at the core's start whether or not a server answers
// yet, and it is the engine's alone: the device lists the engine shows leave
// it out. It stays registered for the core's life, across sound-device reloads.
#include "tavrin_linphone/src/bindings.h"

namespace tavrin {

// Registers the card with the running core's sound cards; it appears at the
// next reload of the library's devices. Nothing without libpulse.
void registerSystemSoundCard(const LinphoneBindings& lp, LinphoneCore* core);

// Whether the library device is the system's sound card.
bool isSystemSoundCard(const LinphoneBindings& lp, const LinphoneAudioDevice* device);

}  // namespace tavrin
