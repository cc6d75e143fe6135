#pragma once
// The sound server's devices as the library's sound cards: one card per sink,
// with the source of the same description when there is one, then one per
// remaining microphone, in the server's order, named by the device's
// description (so their ids, "PulseAudio …: <description>", are those of
// mediastreamer2's own PulseAudio cards, which the stored audio profiles
// name). They take the place of mediastreamer2's cards (see
// server_sound_filters.h for why those cannot follow a server), are listed
// from what SoundServer already knows (a reload of the devices asks the
// server nothing), and open their streams with the engine's own filters on
// the server's current connection.
#include "tavrin_linphone/src/bindings.h"

namespace tavrin {

// Puts the engine's cards in place of mediastreamer2's PulseAudio cards in the
// core's card manager; they appear at the next reload of the library's devices.
// Nothing without libpulse.
void useServerSoundCards(const LinphoneBindings& lp, LinphoneCore* core);

}  // namespace tavrin
