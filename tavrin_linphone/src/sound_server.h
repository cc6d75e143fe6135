#pragma once
// SoundServer: the desktop's sound server (PulseAudio, or PipeWire speaking its
// protocol) as the engine knows it: its default output and microphone and its
// devices, kept current by the server's own events.
//
// One per process, on a libpulse main loop of its own thread (the one thread
// the engine adds to the UI thread and the SQL worker). It connects without
// starting a server, follows the server's, sinks' and sources' events, and
// when the server goes away (a crash, a restart, an update) it connects again
// as soon as one answers on the same address. Nothing here ever waits on the
// server: state() is a copy of what the last events said, and listeners are
// told on the GLib main context after each change.
//
// An absent server is waited for through its socket: the folder it is made in
// is watched (inotify) and a connection is tried when the socket appears, with
// a few quick tries after it (a server makes its socket a moment before it
// listens on it). Only a server that cannot be watched so (one on the
// network, by PULSE_SERVER) or that is there and does not answer is asked
// again on a timer, less and less often.
//
// libpulse is opened at run time (pulse_functions.h); without it there is no
// server to follow and get() gives null.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct pa_context;
struct pa_io_event;
struct pa_threaded_mainloop;
struct pa_time_event;

namespace tavrin {

// A sink or a source as the server lists it.
struct SoundServerDevice {
  std::string name;         // the server's own name, unique on the server
  std::string description;  // what the desktop shows; two devices may share it
  bool operator==(const SoundServerDevice&) const = default;
};

struct SoundServerState {
  // A server answers now.
  bool connected = false;
  // Some server answered since the process started: the desktop has one.
  bool seen = false;
  // Counts the connections made; a new one is a new server (or the same one
  // restarted), on which nothing of the last one exists.
  std::uint64_t connection = 0;
  // The server's default sink and source (names). The source may be the
  // monitor of an output when the desktop has no microphone.
  std::optional<std::string> defaultSink;
  std::optional<std::string> defaultSource;
  // The outputs, and the microphones (never an output's monitor), in the
  // server's order.
  std::vector<SoundServerDevice> sinks;
  std::vector<SoundServerDevice> sources;

  // The default source when it is a microphone.
  std::optional<std::string> defaultMicrophone() const;
  bool operator==(const SoundServerState&) const = default;
};

class SoundServer {
 public:
  // The process's follower, started on first use; null without libpulse.
  static SoundServer* get();

  SoundServerState state() const;
  // state().connection while a server answers, else 0; cheap enough for
  // every tick of a stream.
  std::uint64_t connection() const;
  // How many connections were tried since the process started.
  std::uint64_t attempts() const { return attempts_; }

  // Called on the GLib main context after every change of state(), until the
  // returned listening is destroyed (on that context).
  class Listening {
   public:
    Listening() = default;
    Listening(Listening&& other) noexcept : id_(other.id_) { other.id_ = 0; }
    Listening& operator=(Listening&& other) noexcept;
    ~Listening();

   private:
    friend class SoundServer;
    explicit Listening(int id) : id_(id) {}
    int id_ = 0;
  };
  Listening listen(std::function<void()> changed);

  // The main loop's lock: streams are made and used under it, from any thread
  // but the loop's own.
  void lock();
  void unlock();
  // Under the lock: the context of the current connection while the server
  // answers, else null.
  pa_context* readyContext() const;

  SoundServer(const SoundServer&) = delete;
  SoundServer& operator=(const SoundServer&) = delete;

 private:
  SoundServer();

  // On the loop's thread, under its lock.
  void connect();
  void retryIn(long ms);
  void contextStateChanged();
  void afterFailure(bool lostReady, int error);
  void watchSockets();
  void socketsChanged();
  void serverEvent();
  void fetch();
  void fetched();
  void publish(SoundServerState next);

  static void notifyListeners();

  pa_threaded_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
  bool contextWasReady_ = false;
  pa_time_event* retry_ = nullptr;
  // Quick tries left after the socket appeared or the server went away.
  int followUps_ = 0;
  // The next wait of a server asked again on the timer.
  long backoffMs_ = 0;
  std::atomic<std::uint64_t> attempts_{0};
  // The server's socket folders (or their first existing parent) watched, by
  // watch, with the name in each that matters.
  int inotify_ = -1;
  pa_io_event* inotifyEvent_ = nullptr;
  std::map<int, std::vector<std::string>> watched_;
  // Whether every place a server may be reached is watched.
  bool allWatched_ = false;
  // What the fetch under way gathers; a fetch asked for meanwhile runs after it.
  int pendingReplies_ = 0;
  bool fetchAgain_ = false;
  SoundServerState building_;

  mutable std::mutex mutex_;
  SoundServerState state_;

  // UI thread only.
  std::map<int, std::function<void()>> listeners_;
  int nextListener_ = 1;
};

}  // namespace tavrin
