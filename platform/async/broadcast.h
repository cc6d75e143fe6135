#pragma once
// Broadcast<T> and its read side Stream<T>: asynchronous, ordered delivery.
//
// add(event) delivers the event, in a microtask, to every listener subscribed at
// the moment of the add, in subscription order; a listener cancelled before the
// delivery is skipped. Events arrive in the order they were added. close() ends
// every current listener after the events already added, and a listener that
// subscribes after close() is ended at once, inside listen().
#include <functional>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "platform/async/main_context.h"
#include "platform/async/subscription.h"
#include "platform/async/task.h"

namespace platform {

namespace detail {

template <typename T>
struct Listener : ListenerCoreBase {
  std::function<void(const T&)> onData;
  std::function<void()> onDone;
};

template <typename T>
struct BroadcastCore {
  std::vector<std::shared_ptr<Listener<T>>> listeners;
  bool closed = false;

  std::vector<std::shared_ptr<Listener<T>>> live() {
    std::erase_if(listeners, [](const auto& l) { return l->cancelled; });
    return listeners;
  }
};

template <typename T>
void callGuarded(const std::function<void(const T&)>& fn, const T& value);
void callGuarded(const std::function<void()>& fn);

}  // namespace detail

template <typename T>
class Stream {
 public:
  Stream() = default;
  explicit Stream(std::shared_ptr<detail::BroadcastCore<T>> core) : core_(std::move(core)) {}

  [[nodiscard]] Subscription listen(std::function<void(const T&)> onData,
                                    std::function<void()> onDone = {}) const {
    auto l = std::make_shared<detail::Listener<T>>();
    l->onData = std::move(onData);
    l->onDone = std::move(onDone);
    if (core_->closed) {
      l->cancelled = true;
      if (l->onDone) detail::callGuarded(l->onDone);
      return Subscription(l);
    }
    core_->listeners.push_back(l);
    return Subscription(l);
  }

  // The next event that matches, as a task (fails with std::runtime_error at the
  // end, and with Cancelled when the broadcast goes away without closing).
  Task<T> firstWhere(std::function<bool(const T&)> test) const {
    // Only the broadcast holds this listener, and the listener holds the
    // completer: a match or the end completes it, and a broadcast dropped
    // without closing takes the last completer copy along.
    Completer<T> completer;
    Task<T> t = completer.task();
    auto l = std::make_shared<detail::Listener<T>>();
    std::weak_ptr<detail::Listener<T>> weak = l;
    l->onData = [weak, completer, test = std::move(test)](const T& v) mutable {
      if (completer.isCompleted() || !test(v)) return;
      if (auto self = weak.lock()) self->cancelled = true;  // dropped at the next delivery
      completer.complete(v);
    };
    l->onDone = [completer]() mutable {
      if (!completer.isCompleted())
        completer.completeError(std::runtime_error("Bad state: No element"));
    };
    if (core_->closed) {
      l->cancelled = true;
      detail::callGuarded(l->onDone);
      return t;
    }
    core_->listeners.push_back(std::move(l));
    return t;
  }

  bool valid() const { return core_ != nullptr; }

 private:
  std::shared_ptr<detail::BroadcastCore<T>> core_;
};

template <typename T>
class Broadcast {
 public:
  Broadcast() : core_(std::make_shared<detail::BroadcastCore<T>>()) {}
  Broadcast(const Broadcast&) = delete;
  Broadcast& operator=(const Broadcast&) = delete;

  Stream<T> stream() const { return Stream<T>(core_); }

  void add(T event) {
    if (core_->closed)
      throw std::logic_error("Bad state: Cannot add new events after calling close");
    auto targets = core_->live();
    if (targets.empty()) return;
    scheduleMicrotask([targets = std::move(targets), event = std::move(event)] {
      for (const auto& l : targets) {
        if (!l->cancelled && l->onData) detail::callGuarded(l->onData, event);
      }
    });
  }

  void close() {
    if (core_->closed) return;
    core_->closed = true;
    auto targets = core_->live();
    core_->listeners.clear();
    scheduleMicrotask([targets = std::move(targets)] {
      for (const auto& l : targets) {
        if (l->cancelled) continue;
        l->cancelled = true;
        if (l->onDone) detail::callGuarded(l->onDone);
      }
    });
  }

  bool isClosed() const { return core_->closed; }
  bool hasListener() const { return !core_->live().empty(); }

 private:
  std::shared_ptr<detail::BroadcastCore<T>> core_;
};

namespace detail {
template <typename T>
void callGuarded(const std::function<void(const T&)>& fn, const T& value) {
  try {
    fn(value);
  } catch (...) {
    reportUnobservedError(std::current_exception());
  }
}
}  // namespace detail

}  // namespace platform
