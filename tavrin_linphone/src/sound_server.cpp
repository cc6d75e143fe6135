#include "tavrin_linphone/src/sound_server.h"

#include <pulse/context.h>
#include <pulse/def.h>
#include <pulse/introspect.h>
#include <pulse/mainloop.h>
#include <pulse/operation.h>

#include <chrono>
#include <functional>

#include <dlfcn.h>

namespace tavrin {

// Named, so that its names stay its own in a unity batch.
namespace sound_server {
namespace {

// The libpulse functions asked for, typed from its headers.
struct Pulse {
  decltype(&::pa_mainloop_new) mainloopNew = nullptr;
  decltype(&::pa_mainloop_free) mainloopFree = nullptr;
  decltype(&::pa_mainloop_get_api) mainloopApi = nullptr;
  decltype(&::pa_mainloop_prepare) prepare = nullptr;
  decltype(&::pa_mainloop_poll) poll = nullptr;
  decltype(&::pa_mainloop_dispatch) dispatch = nullptr;
  decltype(&::pa_context_new) contextNew = nullptr;
  decltype(&::pa_context_unref) contextUnref = nullptr;
  decltype(&::pa_context_connect) connect = nullptr;
  decltype(&::pa_context_disconnect) disconnect = nullptr;
  decltype(&::pa_context_get_state) state = nullptr;
  decltype(&::pa_context_get_server_info) serverInfo = nullptr;
  decltype(&::pa_context_get_source_info_by_name) sourceInfo = nullptr;
  decltype(&::pa_context_get_sink_info_by_name) sinkInfo = nullptr;
  decltype(&::pa_operation_unref) operationUnref = nullptr;
  bool complete = false;
};

template <typename F>
bool lookUp(void* library, const char* name, F& into) {
  into = reinterpret_cast<F>(dlsym(library, name));
  return into != nullptr;
}

// Opened once for the process; the copy mediastreamer2 loaded when there is one.
const Pulse& pulse() {
  static const Pulse loaded = [] {
    Pulse p;
    void* library = dlopen("libpulse.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!library) return p;
    p.complete = lookUp(library, "pa_mainloop_new", p.mainloopNew) &&
                 lookUp(library, "pa_mainloop_free", p.mainloopFree) &&
                 lookUp(library, "pa_mainloop_get_api", p.mainloopApi) &&
                 lookUp(library, "pa_mainloop_prepare", p.prepare) &&
                 lookUp(library, "pa_mainloop_poll", p.poll) &&
                 lookUp(library, "pa_mainloop_dispatch", p.dispatch) &&
                 lookUp(library, "pa_context_new", p.contextNew) &&
                 lookUp(library, "pa_context_unref", p.contextUnref) &&
                 lookUp(library, "pa_context_connect", p.connect) &&
                 lookUp(library, "pa_context_disconnect", p.disconnect) &&
                 lookUp(library, "pa_context_get_state", p.state) &&
                 lookUp(library, "pa_context_get_server_info", p.serverInfo) &&
                 lookUp(library, "pa_context_get_source_info_by_name", p.sourceInfo) &&
                 lookUp(library, "pa_context_get_sink_info_by_name", p.sinkInfo) &&
                 lookUp(library, "pa_operation_unref", p.operationUnref);
    return p;
  }();
  return loaded;
}

// One question's state, reached by the callbacks through their user data.
struct Asking {
  bool serverAnswered = false;
  std::string sourceName;
  std::string sinkName;
  bool sourceDone = false;
  bool sinkDone = false;
  SoundServerDefaults defaults;
};

void onServerInfo(pa_context*, const pa_server_info* info, void* data) {
  auto* asking = static_cast<Asking*>(data);
  asking->serverAnswered = true;
  if (!info) return;
  if (info->default_source_name) asking->sourceName = info->default_source_name;
  if (info->default_sink_name) asking->sinkName = info->default_sink_name;
}

void onSourceInfo(pa_context*, const pa_source_info* info, int last, void* data) {
  auto* asking = static_cast<Asking*>(data);
  if (last != 0) {
    asking->sourceDone = true;
    return;
  }
  if (info && info->monitor_of_sink == PA_INVALID_INDEX && info->description) {
    asking->defaults.microphone = info->description;
  }
}

void onSinkInfo(pa_context*, const pa_sink_info* info, int last, void* data) {
  auto* asking = static_cast<Asking*>(data);
  if (last != 0) {
    asking->sinkDone = true;
    return;
  }
  if (info && info->description) asking->defaults.output = info->description;
}

}  // namespace
}  // namespace sound_server

using namespace sound_server;

std::optional<SoundServerDefaults> askSoundServerDefaults(int timeoutMs) {
  const Pulse& pa = pulse();
  if (!pa.complete) return std::nullopt;
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);

  pa_mainloop* loop = pa.mainloopNew();
  if (!loop) return std::nullopt;
  pa_context* context = pa.contextNew(pa.mainloopApi(loop), "Tavrin Diduzav");
  // Runs the loop until done, the deadline or a failure of the loop.
  auto runUntil = [&](const std::function<bool()>& done) {
    while (!done()) {
      const auto left =
          std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now()).count();
      if (left <= 0) return false;
      if (pa.prepare(loop, static_cast<int>(left)) < 0 || pa.poll(loop) < 0 ||
          pa.dispatch(loop) < 0) {
        return false;
      }
    }
    return true;
  };
  // An operation the callbacks follow; the handle itself is not needed.
  auto started = [&](pa_operation* operation) {
    if (!operation) return false;
    pa.operationUnref(operation);
    return true;
  };

  Asking asking;
  bool answered = false;
  // No server is started for the question (no autospawn): only a running one counts.
  if (context && pa.connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0) {
    const bool ready = runUntil([&] {
      const pa_context_state_t s = pa.state(context);
      return s == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(s);
    });
    if (ready && pa.state(context) == PA_CONTEXT_READY &&
        started(pa.serverInfo(context, onServerInfo, &asking)) &&
        runUntil([&] { return asking.serverAnswered; })) {
      asking.sourceDone =
          asking.sourceName.empty() ||
          !started(pa.sourceInfo(context, asking.sourceName.c_str(), onSourceInfo, &asking));
      asking.sinkDone =
          asking.sinkName.empty() ||
          !started(pa.sinkInfo(context, asking.sinkName.c_str(), onSinkInfo, &asking));
      answered = runUntil([&] { return asking.sourceDone && asking.sinkDone; });
    }
    pa.disconnect(context);
  }
  if (context) pa.contextUnref(context);
  pa.mainloopFree(loop);
  if (!answered) return std::nullopt;
  return asking.defaults;
}

}  // namespace tavrin
