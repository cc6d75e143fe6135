#pragma once
// The libpulse functions the engine uses, opened at run time and typed from
// libpulse's headers: the copy mediastreamer2 maps into the process is the one
// found, and a desktop without it has no sound server to follow.
#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/stream.h>
#include <pulse/subscribe.h>
#include <pulse/thread-mainloop.h>

namespace tavrin {

#define TAVRIN_PULSE_FUNCTIONS(X)      \
  X(pa_threaded_mainloop_new)          \
  X(pa_threaded_mainloop_start)        \
  X(pa_threaded_mainloop_lock)         \
  X(pa_threaded_mainloop_unlock)       \
  X(pa_threaded_mainloop_get_api)      \
  X(pa_context_new)                    \
  X(pa_context_unref)                  \
  X(pa_context_connect)                \
  X(pa_context_disconnect)             \
  X(pa_context_get_state)              \
  X(pa_context_errno)                  \
  X(pa_context_set_state_callback)     \
  X(pa_context_set_subscribe_callback) \
  X(pa_context_subscribe)              \
  X(pa_context_get_server_info)        \
  X(pa_context_get_sink_info_list)     \
  X(pa_context_get_source_info_list)   \
  X(pa_operation_unref)                \
  X(pa_stream_new)                     \
  X(pa_stream_unref)                   \
  X(pa_stream_connect_playback)        \
  X(pa_stream_connect_record)          \
  X(pa_stream_disconnect)              \
  X(pa_stream_get_state)               \
  X(pa_stream_set_state_callback)      \
  X(pa_stream_cork)                    \
  X(pa_stream_peek)                    \
  X(pa_stream_drop)                    \
  X(pa_stream_readable_size)           \
  X(pa_stream_writable_size)           \
  X(pa_stream_write)

struct PulseFunctions {
#define TAVRIN_PULSE_MEMBER(name) decltype(&::name) name = nullptr;
  TAVRIN_PULSE_FUNCTIONS(TAVRIN_PULSE_MEMBER)
#undef TAVRIN_PULSE_MEMBER
};

// Opened once for the process; null when libpulse or one of its functions is missing.
const PulseFunctions* pulseFunctions();

// The functions, once pulseFunctions() has found them all.
inline const PulseFunctions& pulse() {
  return *pulseFunctions();
}

}  // namespace tavrin
