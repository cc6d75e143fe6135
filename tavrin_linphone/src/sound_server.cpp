#include "tavrin_linphone/src/sound_server.h"

#include <glib.h>
#include <sys/inotify.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <utility>

#include "tavrin_linphone/src/pulse_functions.h"

namespace tavrin {

// Named, so that its names stay its own in a unity batch.
namespace sound_server_detail {
namespace {

// The quick tries after a server's socket appeared or its server went away:
// a server makes its socket a moment before it listens on it, and a restart
// takes a moment.
constexpr long kFollowUpMs[] = {100, 500, 2000};
constexpr int kFollowUps = static_cast<int>(std::size(kFollowUpMs));
// A server that is there and does not answer, or one that cannot be watched,
// is asked again after this, doubled each time up to the most.
constexpr long kFirstBackoffMs = 250;
constexpr long kMostBackoffMs = 5000;

SoundServer* constructed = nullptr;

// Where libpulse looks for a server without one named to it, as socket paths;
// complete is false when it may also look where no folder can be watched (a
// server on the network, a runtime folder it finds under the home).
struct SocketPaths {
  std::vector<std::filesystem::path> paths;
  bool complete = true;
};

SocketPaths socketPaths() {
  SocketPaths out;
  const char* named = std::getenv("PULSE_SERVER");
  if (named && *named) {
    std::istringstream entries(named);
    std::string entry;
    while (entries >> entry) {
      // "{machine}" limits an entry to one machine: the path follows it.
      if (entry.front() == '{') {
        const std::size_t end = entry.find('}');
        entry = end == std::string::npos ? std::string() : entry.substr(end + 1);
      }
      if (entry.rfind("unix:", 0) == 0) entry = entry.substr(5);
      if (!entry.empty() && entry.front() == '/') {
        out.paths.emplace_back(entry);
      } else {
        out.complete = false;
      }
    }
    return out;
  }
  if (const char* runtime = std::getenv("PULSE_RUNTIME_PATH"); runtime && *runtime) {
    out.paths.emplace_back(std::filesystem::path(runtime) / "native");
  } else if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg && *xdg) {
    out.paths.emplace_back(std::filesystem::path(xdg) / "pulse" / "native");
  } else {
    out.complete = false;
  }
  // The system-wide server's.
  out.paths.emplace_back("/var/run/pulse/native");
  return out;
}

timeval inMs(long ms) {
  timeval at{};
  gettimeofday(&at, nullptr);
  at.tv_usec += ms * 1000;
  at.tv_sec += at.tv_usec / 1000000;
  at.tv_usec %= 1000000;
  return at;
}

}  // namespace
}  // namespace sound_server_detail

using sound_server_detail::constructed;

std::optional<std::string> SoundServerState::defaultMicrophone() const {
  if (!defaultSource) return std::nullopt;
  const bool microphone = std::any_of(sources.begin(), sources.end(),
                                      [&](const auto& d) { return d.name == *defaultSource; });
  return microphone ? defaultSource : std::nullopt;
}

SoundServer::Listening& SoundServer::Listening::operator=(Listening&& other) noexcept {
  if (this != &other) {
    if (id_ && constructed) constructed->listeners_.erase(id_);
    id_ = other.id_;
    other.id_ = 0;
  }
  return *this;
}

SoundServer::Listening::~Listening() {
  if (id_ && constructed) constructed->listeners_.erase(id_);
}

SoundServer* SoundServer::get() {
  // Never destroyed: its thread serves the streams of the process to its end.
  static SoundServer* const server = pulseFunctions() ? new SoundServer() : nullptr;
  return server;
}

SoundServer::SoundServer() {
  constructed = this;
  loop_ = pulse().pa_threaded_mainloop_new();
  if (!loop_) return;
  pa_mainloop_api* api = pulse().pa_threaded_mainloop_get_api(loop_);
  inotify_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (inotify_ >= 0) {
    inotifyEvent_ = api->io_new(
        api, inotify_, PA_IO_EVENT_INPUT,
        [](pa_mainloop_api*, pa_io_event*, int, pa_io_event_flags_t, void* self) {
          static_cast<SoundServer*>(self)->socketsChanged();
        },
        this);
  }
  // Watched before the first try, so that a socket made after it is heard of.
  watchSockets();
  // The first connection is tried on the loop's own thread, like every other:
  // making a context reads the client's configuration, and the caller is the
  // UI thread.
  const timeval now = sound_server_detail::inMs(0);
  retry_ = api->time_new(
      api, &now,
      [](pa_mainloop_api*, pa_time_event*, const timeval*, void* self) {
        static_cast<SoundServer*>(self)->connect();
      },
      this);
  pulse().pa_threaded_mainloop_start(loop_);
}

SoundServerState SoundServer::state() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return state_;
}

std::uint64_t SoundServer::connection() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return state_.connected ? state_.connection : 0;
}

SoundServer::Listening SoundServer::listen(std::function<void()> changed) {
  const int id = nextListener_++;
  listeners_[id] = std::move(changed);
  return Listening(id);
}

void SoundServer::lock() {
  if (loop_) pulse().pa_threaded_mainloop_lock(loop_);
}

void SoundServer::unlock() {
  if (loop_) pulse().pa_threaded_mainloop_unlock(loop_);
}

pa_context* SoundServer::readyContext() const {
  if (!context_ || pulse().pa_context_get_state(context_) != PA_CONTEXT_READY) return nullptr;
  return context_;
}

// ---------------------------------------------------------------- the loop's thread

void SoundServer::connect() {
  if (context_) return;
  ++attempts_;
  pa_context* context =
      pulse().pa_context_new(pulse().pa_threaded_mainloop_get_api(loop_), "Tavrin Diduzav");
  if (!context) {
    afterFailure(false, PA_ERR_INTERNAL);
    return;
  }
  pulse().pa_context_set_state_callback(
      context,
      [](pa_context*, void* self) { static_cast<SoundServer*>(self)->contextStateChanged(); },
      this);
  pulse().pa_context_set_subscribe_callback(
      context,
      [](pa_context* c, pa_subscription_event_type_t, uint32_t, void* self) {
        auto* server = static_cast<SoundServer*>(self);
        if (c == server->context_) server->serverEvent();
      },
      this);
  context_ = context;
  contextWasReady_ = false;
  pendingReplies_ = 0;
  fetchAgain_ = false;
  // Only a running server counts: none is started for the engine.
  if (pulse().pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
    contextStateChanged();
  }
}

void SoundServer::retryIn(long ms) {
  const timeval at = sound_server_detail::inMs(ms);
  pa_mainloop_api* api = pulse().pa_threaded_mainloop_get_api(loop_);
  api->time_restart(retry_, &at);
}

void SoundServer::afterFailure(bool lostReady, int error) {
  using namespace sound_server_detail;
  if (lostReady) followUps_ = kFollowUps;
  // Nobody listens on the sockets: the next server is heard of when it makes
  // its socket, after the quick tries.
  if (error == PA_ERR_CONNECTIONREFUSED && allWatched_ && inotifyEvent_) {
    if (followUps_ > 0) {
      retryIn(kFollowUpMs[kFollowUps - followUps_]);
      --followUps_;
    }
    return;
  }
  // A server that is there and does not answer, or that no watched socket
  // would tell of: nothing else says when it is back.
  backoffMs_ = backoffMs_ ? std::min(backoffMs_ * 2, kMostBackoffMs) : kFirstBackoffMs;
  retryIn(backoffMs_);
}

void SoundServer::watchSockets() {
  if (inotify_ < 0) return;
  for (const auto& watch : watched_) inotify_rm_watch(inotify_, watch.first);
  watched_.clear();
  const sound_server_detail::SocketPaths where = sound_server_detail::socketPaths();
  allWatched_ = where.complete;
  constexpr std::uint32_t kEvents =
      IN_CREATE | IN_MOVED_TO | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
  for (const std::filesystem::path& socket : where.paths) {
    // The socket's folder, or its first parent that exists, for the folder
    // on the way to the socket to appear.
    std::filesystem::path folder = socket.parent_path();
    std::string name = socket.filename();
    int watch = -1;
    for (;;) {
      watch = inotify_add_watch(inotify_, folder.c_str(), kEvents);
      if (watch >= 0 || (errno != ENOENT && errno != ENOTDIR) || folder == folder.parent_path()) {
        break;
      }
      name = folder.filename();
      folder = folder.parent_path();
    }
    if (watch < 0) {
      allWatched_ = false;
      continue;
    }
    watched_[watch].push_back(name);
  }
}

void SoundServer::socketsChanged() {
  alignas(inotify_event) char buffer[4096];
  bool changed = false;
  for (;;) {
    const ssize_t got = ::read(inotify_, buffer, sizeof buffer);
    if (got <= 0) break;
    for (const char* at = buffer; at < buffer + got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(at);
      at += sizeof(inotify_event) + event->len;
      const auto watch = watched_.find(event->wd);
      if (watch == watched_.end()) continue;
      if (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) {
        changed = true;
      } else if (event->len > 0 && std::find(watch->second.begin(), watch->second.end(),
                                             std::string(event->name)) != watch->second.end()) {
        changed = true;
      }
    }
  }
  if (!changed) return;
  // A folder on the way may have appeared or gone: the watches follow it.
  watchSockets();
  followUps_ = sound_server_detail::kFollowUps;
  if (context_) return;
  pulse().pa_threaded_mainloop_get_api(loop_)->time_restart(retry_, nullptr);
  connect();
}

void SoundServer::contextStateChanged() {
  if (!context_) return;
  const pa_context_state_t state = pulse().pa_context_get_state(context_);
  if (state == PA_CONTEXT_READY) {
    contextWasReady_ = true;
    backoffMs_ = 0;
    followUps_ = 0;
    SoundServerState next = this->state();
    next.connected = true;
    next.seen = true;
    ++next.connection;
    next.defaultSink.reset();
    next.defaultSource.reset();
    next.sinks.clear();
    next.sources.clear();
    building_ = next;
    if (pa_operation* op = pulse().pa_context_subscribe(
            context_,
            static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SERVER |
                                                PA_SUBSCRIPTION_MASK_SINK |
                                                PA_SUBSCRIPTION_MASK_SOURCE),
            nullptr, nullptr)) {
      pulse().pa_operation_unref(op);
    }
    fetch();
    return;
  }
  if (PA_CONTEXT_IS_GOOD(state)) return;
  // Failed or ended: whatever was made on this connection is gone with it.
  pa_context* lost = context_;
  const bool lostReady = contextWasReady_;
  const int error = pulse().pa_context_errno(lost);
  context_ = nullptr;
  pulse().pa_context_set_state_callback(lost, nullptr, nullptr);
  pulse().pa_context_set_subscribe_callback(lost, nullptr, nullptr);
  pulse().pa_context_disconnect(lost);
  pulse().pa_context_unref(lost);
  SoundServerState next = this->state();
  next.connected = false;
  next.defaultSink.reset();
  next.defaultSource.reset();
  next.sinks.clear();
  next.sources.clear();
  publish(std::move(next));
  afterFailure(lostReady, error);
}

void SoundServer::serverEvent() {
  if (pendingReplies_ > 0) {
    fetchAgain_ = true;
    return;
  }
  fetch();
}

void SoundServer::fetch() {
  building_.defaultSink.reset();
  building_.defaultSource.reset();
  building_.sinks.clear();
  building_.sources.clear();
  pendingReplies_ = 0;
  auto started = [this](pa_operation* op) {
    if (!op) return;
    ++pendingReplies_;
    pulse().pa_operation_unref(op);
  };
  started(pulse().pa_context_get_server_info(
      context_,
      [](pa_context* c, const pa_server_info* info, void* self) {
        auto* server = static_cast<SoundServer*>(self);
        if (c != server->context_) return;
        if (info && info->default_sink_name)
          server->building_.defaultSink = info->default_sink_name;
        if (info && info->default_source_name) {
          server->building_.defaultSource = info->default_source_name;
        }
        server->fetched();
      },
      this));
  started(pulse().pa_context_get_sink_info_list(
      context_,
      [](pa_context* c, const pa_sink_info* info, int last, void* self) {
        auto* server = static_cast<SoundServer*>(self);
        if (c != server->context_) return;
        if (last) {
          server->fetched();
          return;
        }
        if (info && info->name) {
          server->building_.sinks.push_back(
              {info->name, info->description ? info->description : info->name});
        }
      },
      this));
  started(pulse().pa_context_get_source_info_list(
      context_,
      [](pa_context* c, const pa_source_info* info, int last, void* self) {
        auto* server = static_cast<SoundServer*>(self);
        if (c != server->context_) return;
        if (last) {
          server->fetched();
          return;
        }
        // A monitor is an output heard back, never a microphone.
        if (info && info->name && info->monitor_of_sink == PA_INVALID_INDEX) {
          server->building_.sources.push_back(
              {info->name, info->description ? info->description : info->name});
        }
      },
      this));
}

void SoundServer::fetched() {
  if (--pendingReplies_ > 0) return;
  if (fetchAgain_) {
    fetchAgain_ = false;
    fetch();
    return;
  }
  publish(building_);
}

void SoundServer::publish(SoundServerState next) {
  {
    std::lock_guard<std::mutex> guard(mutex_);
    if (state_ == next) return;
    state_ = std::move(next);
  }
  g_idle_add(
      [](gpointer) -> gboolean {
        notifyListeners();
        return G_SOURCE_REMOVE;
      },
      nullptr);
}

// ---------------------------------------------------------------- the main context

void SoundServer::notifyListeners() {
  SoundServer* server = constructed;
  if (!server) return;
  std::vector<int> ids;
  for (const auto& [id, fn] : server->listeners_) ids.push_back(id);
  for (int id : ids) {
    // One listener may end another's listening.
    auto it = server->listeners_.find(id);
    if (it == server->listeners_.end()) continue;
    const std::function<void()> fn = it->second;
    fn();
  }
}

}  // namespace tavrin
