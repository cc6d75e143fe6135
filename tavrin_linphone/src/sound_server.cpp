#include "tavrin_linphone/src/sound_server.h"

#include <glib.h>
#include <sys/time.h>

#include <algorithm>
#include <utility>

#include "tavrin_linphone/src/pulse_functions.h"

namespace tavrin {

// Named, so that its names stay its own in a unity batch.
namespace sound_server_detail {
namespace {

// How soon a lost or absent server is asked for again: a restart takes a
// moment, and a failed connection to a local socket costs next to nothing.
constexpr long kReconnectMs = 200;

SoundServer* constructed = nullptr;

}  // namespace
}  // namespace sound_server_detail

using sound_server_detail::constructed;
using sound_server_detail::kReconnectMs;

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
  pulse().pa_threaded_mainloop_lock(loop_);
  connect();
  pulse().pa_threaded_mainloop_unlock(loop_);
  pulse().pa_threaded_mainloop_start(loop_);
}

SoundServerState SoundServer::state() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return state_;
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
  pa_context* context =
      pulse().pa_context_new(pulse().pa_threaded_mainloop_get_api(loop_), "Tavrin Diduzav");
  if (!context) {
    connectLater();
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
  pendingReplies_ = 0;
  fetchAgain_ = false;
  // Only a running server counts: none is started for the engine.
  if (pulse().pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
    contextStateChanged();
  }
}

void SoundServer::connectLater() {
  if (retryPending_) return;
  retryPending_ = true;
  timeval at{};
  gettimeofday(&at, nullptr);
  at.tv_usec += kReconnectMs * 1000;
  at.tv_sec += at.tv_usec / 1000000;
  at.tv_usec %= 1000000;
  pa_mainloop_api* api = pulse().pa_threaded_mainloop_get_api(loop_);
  api->time_new(
      api, &at,
      [](pa_mainloop_api* a, pa_time_event* event, const timeval*, void* self) {
        a->time_free(event);
        auto* server = static_cast<SoundServer*>(self);
        server->retryPending_ = false;
        server->connect();
      },
      this);
}

void SoundServer::contextStateChanged() {
  if (!context_) return;
  const pa_context_state_t state = pulse().pa_context_get_state(context_);
  if (state == PA_CONTEXT_READY) {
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
  connectLater();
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
