#include "tavrin_linphone/src/sound_stream.h"

#include <algorithm>

#include "tavrin_linphone/src/pulse_functions.h"
#include "tavrin_linphone/src/sound_server.h"

namespace tavrin {

// Named, so that its names stay its own in a unity batch.
namespace sound_stream_detail {
namespace {

// Bytes of ms milliseconds of 16-bit samples.
std::uint32_t bytesOf(int ms, int rate, int channels) {
  return static_cast<std::uint32_t>(rate / 1000 * ms * channels * 2);
}

// The state callback of a stream that was closed while the server was still
// setting it up: takes it down once it is up, and lets it go once it is over.
void closeOnceSetUp(pa_stream* stream, void*) {
  switch (pulse().pa_stream_get_state(stream)) {
    case PA_STREAM_READY:
      pulse().pa_stream_disconnect(stream);
      break;
    case PA_STREAM_FAILED:
    case PA_STREAM_TERMINATED:
      pulse().pa_stream_set_state_callback(stream, nullptr, nullptr);
      pulse().pa_stream_unref(stream);
      break;
    default:
      break;
  }
}

}  // namespace
}  // namespace sound_stream_detail

std::unique_ptr<SoundStream> SoundStream::open(Direction direction,
                                               const std::optional<std::string>& device, int rate,
                                               int channels) {
  SoundServer* server = SoundServer::get();
  if (!server || rate <= 0 || channels <= 0) return nullptr;
  pa_sample_spec spec{};
  spec.format = PA_SAMPLE_S16NE;
  spec.rate = static_cast<std::uint32_t>(rate);
  spec.channels = static_cast<std::uint8_t>(channels);
  // A call's latency: the server is asked for buffers of a few ticks.
  pa_buffer_attr attr{};
  attr.maxlength = static_cast<std::uint32_t>(-1);
  attr.tlength = sound_stream_detail::bytesOf(60, rate, channels);
  attr.prebuf = static_cast<std::uint32_t>(-1);
  attr.minreq = static_cast<std::uint32_t>(-1);
  attr.fragsize = sound_stream_detail::bytesOf(20, rate, channels);

  server->lock();
  pa_context* context = server->readyContext();
  pa_stream* stream =
      context ? pulse().pa_stream_new(context, "Tavrin Diduzav", &spec, nullptr) : nullptr;
  if (stream) {
    const char* on = device ? device->c_str() : nullptr;
    const int result =
        direction == Direction::record
            ? pulse().pa_stream_connect_record(
                  stream, on, &attr,
                  static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_START_CORKED))
            : pulse().pa_stream_connect_playback(stream, on, &attr, PA_STREAM_ADJUST_LATENCY,
                                                 nullptr, nullptr);
    if (result < 0) {
      pulse().pa_stream_unref(stream);
      stream = nullptr;
    }
  }
  server->unlock();
  if (!stream) return nullptr;
  return std::unique_ptr<SoundStream>(new SoundStream(
      *server, stream, static_cast<std::size_t>(channels) * 2, direction == Direction::record));
}

SoundStream::~SoundStream() {
  server_.lock();
  switch (pulse().pa_stream_get_state(stream_)) {
    case PA_STREAM_CREATING:
      // Not set up yet, so it cannot be taken down yet: the server would keep
      // it for the rest of the connection. It goes as soon as it is set up.
      pulse().pa_stream_set_state_callback(stream_, sound_stream_detail::closeOnceSetUp, nullptr);
      break;
    case PA_STREAM_READY:
      pulse().pa_stream_disconnect(stream_);
      pulse().pa_stream_unref(stream_);
      break;
    default:
      pulse().pa_stream_unref(stream_);
      break;
  }
  server_.unlock();
}

bool SoundStream::ready() {
  server_.lock();
  const bool ready = pulse().pa_stream_get_state(stream_) == PA_STREAM_READY;
  server_.unlock();
  return ready;
}

bool SoundStream::over() {
  server_.lock();
  const pa_stream_state_t state = pulse().pa_stream_get_state(stream_);
  server_.unlock();
  return state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED;
}

void SoundStream::read(std::vector<std::uint8_t>& into) {
  server_.lock();
  if (pulse().pa_stream_get_state(stream_) == PA_STREAM_READY && corked_) {
    corked_ = false;
    if (pa_operation* op = pulse().pa_stream_cork(stream_, 0, nullptr, nullptr)) {
      pulse().pa_operation_unref(op);
    }
  } else if (pulse().pa_stream_get_state(stream_) == PA_STREAM_READY) {
    while (pulse().pa_stream_readable_size(stream_) > 0) {
      const void* data = nullptr;
      std::size_t size = 0;
      if (pulse().pa_stream_peek(stream_, &data, &size) < 0 || size == 0) break;
      const auto* bytes = static_cast<const std::uint8_t*>(data);
      // A hole in the recording is heard as silence.
      if (bytes) {
        into.insert(into.end(), bytes, bytes + size);
      } else {
        into.insert(into.end(), size, 0);
      }
      pulse().pa_stream_drop(stream_);
    }
  }
  server_.unlock();
}

void SoundStream::write(const std::uint8_t* data, std::size_t size) {
  server_.lock();
  if (pulse().pa_stream_get_state(stream_) == PA_STREAM_READY) {
    const std::size_t room = pulse().pa_stream_writable_size(stream_);
    if (room != static_cast<std::size_t>(-1)) {
      std::size_t n = std::min(room, size);
      n -= n % frameBytes_;
      if (n > 0) pulse().pa_stream_write(stream_, data, n, nullptr, 0, PA_SEEK_RELATIVE);
    }
  }
  server_.unlock();
}

}  // namespace tavrin
