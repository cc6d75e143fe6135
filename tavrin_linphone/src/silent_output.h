#pragma once
// The silent output: a playback device of the engine's own that plays nothing.
//
// A call that plays to it is heard by nobody at the desk, while everything of
// the call before the sound card still runs: the library's call recording
// takes the caller's audio after the call's playback volume, so muting the
// call's speaker would record silence, but sending the call to this device
// records the caller in full. The library takes a call's output device when
// the call's audio starts (and restarts): a call has to be given it before it
// is answered.
//
// The device is added to the core's sound cards once the core runs and stays
// there for the core's life, also across sound-device reloads. It is the
// engine's alone: the device lists the engine shows leave it out.
#include "tavrin_linphone/src/bindings.h"

namespace tavrin {

// Adds the silent output to the running core's sound cards and reloads the
// library's device list so that it is there. Once per core.
void addSilentOutput(const LinphoneBindings& lp, LinphoneCore* core);

// Whether the library device is the silent output.
bool isSilentOutput(const LinphoneBindings& lp, const LinphoneAudioDevice* device);

}  // namespace tavrin
