#pragma once
// Watch: what a screen or frame element holds on the state container.
//
//   class LinesPanel : public Gtk::Box {
//    public:
//     explicit LinesPanel(platform::state::Container& container) : watch_(container) {
//       watch_.watchSelect(sipProvider, &SipState::registrations,
//                          [this](const auto& registrations) { showRegistrations(registrations);
//                          });
//       watch_.watch(lineModeProvider(lineId), [this](const LineMode& mode) { showMode(mode); });
//     }
//    private:
//     Gtk::Label title_;
//     ...
//     platform::state::Watch watch_;  // last member: see below
//   };
//
// watch(provider, fn) calls fn(value) at once and again on every change;
// watchSelect(provider, selector, fn) calls fn(slice) at once and again only when
// the slice changes by ==, so a widget redraws only what it shows. Families work
// as any provider (`lineModeProvider(id)`).
//
// Every subscription ends when the Watch is destroyed, and no callback runs after
// that. Declare the Watch as the widget's LAST member: members are destroyed in
// reverse order of declaration, so it goes first and no callback can reach a
// child widget or field that is already gone. A widget whose destructor body
// takes children down itself calls clear() first. The container must outlive
// the widget (a subscription outliving it is harmless, but reading is not).
//
// The callbacks run inside the provider's notification: they update widgets and
// nothing more. Destroying or popping a screen from one is deferred to a microtask.
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include "platform/async/subscription.h"
#include "platform/state/container.h"

namespace platform::state {

class Watch {
 public:
  explicit Watch(Container& container) : container_(container) {}
  Watch(const Watch&) = delete;
  Watch& operator=(const Watch&) = delete;
  ~Watch() = default;  // the subscriptions cancel themselves

  // fn(const Value&): now with the current value, then after every change.
  template <typename P, typename F>
  void watch(const P& p, F fn) {
    using V = typename P::Value;
    auto shared = std::make_shared<F>(std::move(fn));
    Subscription sub = container_.listen(p, [shared](const V&, const V& next) { (*shared)(next); });
    (*shared)(container_.read(p));
    subscriptions_.add(std::move(sub));
  }

  // fn(const Slice&): now with selector(current value), then whenever the slice
  // differs by == from the one before. selector is a function of the value or a
  // pointer to one of its members.
  template <typename P, typename Sel, typename F>
  void watchSelect(const P& p, Sel selector, F fn) {
    auto shared = std::make_shared<F>(std::move(fn));
    Subscription sub = container_.listenSelect(
        p, selector, [shared](const auto&, const auto& next) { (*shared)(next); });
    (*shared)(std::invoke(selector, container_.read(p)));
    subscriptions_.add(std::move(sub));
  }

  // Ends every subscription now.
  void clear() { subscriptions_.cancelAll(); }
  std::size_t size() const { return subscriptions_.size(); }
  Container& container() const { return container_; }

 private:
  Container& container_;
  SubscriptionBag subscriptions_;
};

}  // namespace platform::state
