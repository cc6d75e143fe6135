#pragma once
// The listeners of one source, told in subscription order. Each is held by the
// Subscription that add() returns: cancelling it (or destroying it) means that
// listener is never told again, even in the middle of a round. A listener added
// during a round is told from the next round on. One listener's exception never
// keeps the others from being told: it goes to the caller's error handler.
#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/async/subscription.h"

namespace platform {

template <typename Signature>
class ListenerList;

template <typename... Args>
class ListenerList<void(Args...)> {
 public:
  using Fn = std::function<void(Args...)>;

  // What a subscription holds; derive from it to learn of cancellations (onCancel).
  struct Entry : detail::ListenerCoreBase {
    Fn fn;
  };

  [[nodiscard]] Subscription add(Fn fn) {
    auto entry = std::make_shared<Entry>();
    entry->fn = std::move(fn);
    return add(std::move(entry));
  }

  [[nodiscard]] Subscription add(std::shared_ptr<Entry> entry) {
    entries_.push_back(entry);
    return Subscription(std::move(entry));
  }

  template <typename OnError>
  void notify(OnError&& onError, const Args&... args) {
    std::erase_if(entries_, [](const auto& e) { return e->cancelled; });
    const auto round = entries_;
    for (const auto& e : round) {
      if (e->cancelled) continue;
      try {
        e->fn(args...);
      } catch (...) {
        onError(std::current_exception());
      }
    }
  }

  void clear() { entries_.clear(); }

 private:
  std::vector<std::shared_ptr<Entry>> entries_;
};

}  // namespace platform
