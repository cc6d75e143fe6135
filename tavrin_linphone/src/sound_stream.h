#pragma once
// SoundStream: one recording from, or playback to, a device of the sound
// server (sound_server.h), made on the server's current connection.
//
// Nothing here waits on the server: opening sends the request and returns,
// and a stream that is not ready yet, or whose server has gone, simply
// records or plays nothing. A stream belongs to the connection it was made on
// and never reaches a later one: after a restart of the server it stays
// over, and the next stream opened is made on the new connection.
//
// Made and used from any thread but the server's own loop; one thread at a time.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct pa_stream;

namespace tavrin {

class SoundServer;

class SoundStream {
 public:
  enum class Direction { record, playback };

  // A stream of 16-bit samples at that rate and channel count on the device
  // (a server name; none: the server's default). Null when no server answers.
  static std::unique_ptr<SoundStream> open(Direction direction,
                                           const std::optional<std::string>& device, int rate,
                                           int channels);
  ~SoundStream();
  SoundStream(const SoundStream&) = delete;
  SoundStream& operator=(const SoundStream&) = delete;

  // Whether the server has set the stream up and it still plays or records.
  bool ready();
  // Whether it never will again (refused, or its server went away).
  bool over();
  // Appends what the stream recorded since the last read.
  void read(std::vector<std::uint8_t>& into);
  // Hands samples over; what the server has no room for is dropped, so that
  // the output never falls behind the call.
  void write(const std::uint8_t* data, std::size_t size);

 private:
  SoundStream(SoundServer& server, pa_stream* stream, std::size_t frameBytes, bool corked)
      : server_(server), stream_(stream), frameBytes_(frameBytes), corked_(corked) {}

  SoundServer& server_;
  pa_stream* stream_;
  std::size_t frameBytes_;
  // A recording starts held, so that what the device heard between the
  // stream's opening and its first read is never delivered late.
  bool corked_;
};

}  // namespace tavrin
