#pragma once
// An RAII handle on a listener: destroying or cancelling it means the listener
// is never called again, even for an event already on its way.
#include <memory>
#include <vector>

namespace platform {

namespace detail {
struct ListenerCoreBase {
  bool cancelled = false;
  virtual ~ListenerCoreBase() = default;
  // Lets the side that delivers learn of a cancellation (the state container
  // counts listeners to dispose providers nobody watches).
  virtual void onCancel() {}
};
}  // namespace detail

class Subscription {
 public:
  Subscription() = default;
  explicit Subscription(std::shared_ptr<detail::ListenerCoreBase> core) : core_(std::move(core)) {}
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;
  Subscription(Subscription&&) noexcept = default;
  Subscription& operator=(Subscription&& other) noexcept {
    if (this != &other) {
      cancel();
      core_ = std::move(other.core_);
    }
    return *this;
  }
  ~Subscription() { cancel(); }

  void cancel() {
    if (core_ && !core_->cancelled) {
      core_->cancelled = true;
      core_->onCancel();
    }
    core_.reset();
  }
  bool active() const { return core_ && !core_->cancelled; }

 private:
  std::shared_ptr<detail::ListenerCoreBase> core_;
};

// Holds many subscriptions and cancels them together.
class SubscriptionBag {
 public:
  void add(Subscription s) { items_.push_back(std::move(s)); }
  void cancelAll() { items_.clear(); }
  std::size_t size() const { return items_.size(); }

 private:
  std::vector<Subscription> items_;
};

}  // namespace platform
