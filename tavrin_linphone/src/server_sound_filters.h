#pragma once
// The engine's own mediastreamer2 filters for the sound server's devices: a
// reader that records from a source and a writer that plays to a sink, each
// on a SoundStream (sound_stream.h).
//
// mediastreamer2's own PulseAudio filters keep one connection to the server
// for the life of the process: once that server has gone (a restart, a crash)
// the connection stays failed, a filter made on it is left without its state
// and the next stream it opens dereferences it (the library dies in
// pulse_card_create_reader), and a server that accepts the connection but
// does not answer holds the thread that opens a stream for as long as it is
// silent. These filters open their stream on the server's current connection
// without waiting for it, and while it is not there (not yet, or no more) the
// reader records silence at the ticker's pace, so that a call still sends its
// audio, and the writer drops what it is given. A stream that went with its
// server is opened again on the next server's connection, on the device the
// filter names then, so that a call goes on with its audio after a restart.
#include <functional>
#include <optional>
#include <string>

#include "tavrin_linphone/src/bindings.h"

namespace tavrin {

// Sets the mediastreamer2 functions the filters call; before the first filter.
void setServerFilterFunctions(const LinphoneBindings& lp);

// The server's name of the source or sink to open a stream on, asked at each
// opening (on a ticker's thread); none: no device, the filter is silent.
using ServerDeviceOf = std::function<std::optional<std::string>()>;

MSFilter* createServerReader(MSFactory* factory, ServerDeviceOf device);
MSFilter* createServerWriter(MSFactory* factory, ServerDeviceOf device);

// A reader that records silence, and a writer that drops everything: the
// library's void source and sink.
MSFilter* createSilentReader(MSFactory* factory);
MSFilter* createSilentWriter(MSFactory* factory);

}  // namespace tavrin
