#pragma once
// Notifier<S>: a state holder whose state is replaced whole. Listeners get
// (previous, next) in subscription order. A change made by a listener while the
// listeners are being told is queued and told after, never nested.
#include <deque>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/async/listener_list.h"
#include "platform/async/subscription.h"

namespace platform::state {

namespace detail {
void reportListenerError(std::exception_ptr e);
}

template <typename S>
class Notifier : public std::enable_shared_from_this<Notifier<S>> {
 public:
  using StateType = S;
  using Listener = std::function<void(const S& previous, const S& next)>;

  explicit Notifier(S initial) : state_(std::move(initial)) {}
  virtual ~Notifier() = default;
  Notifier(const Notifier&) = delete;
  Notifier& operator=(const Notifier&) = delete;

  const S& state() const { return state_; }

  [[nodiscard]] Subscription addListener(Listener fn) {
    return listeners_.add(std::move(fn));
  }

  bool mounted() const { return mounted_; }

  // Called once by the container (or the owner) when the notifier goes away.
  void dispose() {
    if (!mounted_) return;
    mounted_ = false;
    onDispose();
    listeners_.clear();
    pending_.clear();
  }

 protected:
  void setState(S next) {
    S previous = std::exchange(state_, std::move(next));
    pending_.emplace_back(std::move(previous), state_);
    if (notifying_) return;
    notifying_ = true;
    while (!pending_.empty()) {
      auto [prev, cur] = std::move(pending_.front());
      pending_.pop_front();
      listeners_.notify(detail::reportListenerError, prev, cur);
    }
    notifying_ = false;
  }

  // Lets subclasses release what they hold (subscriptions, timers).
  virtual void onDispose() {}

 private:
  S state_;
  bool mounted_ = true;
  bool notifying_ = false;
  platform::ListenerList<void(const S&, const S&)> listeners_;
  std::deque<std::pair<S, S>> pending_;
};

// A notifier whose state anyone may set: the simplest state holder.
template <typename S>
class StateNotifier : public Notifier<S> {
 public:
  using Notifier<S>::Notifier;
  void set(S next) { this->setState(std::move(next)); }
  template <typename F>
  void update(F&& f) {
    this->setState(std::forward<F>(f)(this->state()));
  }
};

}  // namespace platform::state
