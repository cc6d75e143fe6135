#pragma once
// How a screen is built (every screen and frame element follows this):
//
// A screen is a gtkmm widget that takes the state container in its explicit
// constructor, so a test builds it on a container with overrides (the fake
// engine, a temporary data directory). Its decisions - what shows, what is
// enabled, its texts, counts and sizes - live in a view model without gtkmm
// (a notifier in the feature's presentation/, or a plain `compute` function
// for a frame element whose inputs come from its creator) that publishes one
// display-ready state and offers commands returning tasks; unit tests drive
// it without a display. The widget owns one VelkiraElementScope (a
// platform::state::Watch with a weak token), declared as its LAST member so
// that it is destroyed first: through it the widget watches providers
// (`watch` calls back at once and on every change, `watchSelect` only when
// the slice it shows changes), and maps the state
// onto its child widgets and nothing more, keeping list rows by id instead
// of rebuilding them. The subscriptions die with the scope, before any
// child. Async work the widget starts (a save, a dialog) holds the scope's
// token and checks it before touching the widget again; removing or popping
// a screen from inside a listener is deferred to a microtask (`defer`).
// Network and operator text goes in with set_text, never set_markup, and
// every interactive widget has an accessible name (VelkiraAccessible).
//
//   class LinesScreen : public Gtk::Box {
//    public:
//     explicit LinesScreen(platform::state::Container& c) : scope_(c) {
//       scope_.watch(linesViewModelProvider, [this](const LinesView& v) { show(v); });
//       save_.signal_clicked().connect([this] { platform::detach(save(scope_.token())); });
//     }
//    private:
//     platform::Task<void> save(VelkiraAliveToken alive) {
//       auto t = scope_.container().notifier(linesViewModelProvider).save();
//       co_await t;
//       if (alive.expired()) co_return;  // the screen is gone
//       VelkiraToast::show(*this, "Guardado", ToastType::success);
//     }
//     Gtk::Button save_;
//     VelkiraElementScope scope_;  // last
//   };
#include <functional>
#include <memory>
#include <utility>

#include "platform/async/main_context.h"
#include "platform/async/subscription.h"
#include "platform/state/container.h"
#include "platform/state/watch.h"

// Expires when the widget that handed it out is destroyed.
using VelkiraAliveToken = std::weak_ptr<const void>;

class VelkiraElementScope {
 public:
  explicit VelkiraElementScope(platform::state::Container& container)
      : watch_(container), alive_(std::make_shared<int>(0)) {}
  ~VelkiraElementScope() { end(); }
  VelkiraElementScope(const VelkiraElementScope&) = delete;
  VelkiraElementScope& operator=(const VelkiraElementScope&) = delete;

  platform::state::Container& container() const { return watch_.container(); }

  // Calls onValue with the provider's value now and after every change.
  template <typename P, typename F>
  void watch(const P& provider, F&& onValue) {
    watch_.watch(provider, std::forward<F>(onValue));
  }

  // Calls onSlice with select(value) now and whenever that slice changes
  // (compared with ==), not when only the rest of the value does. select is
  // a function of the value or a pointer to one of its members.
  template <typename P, typename Select, typename F>
  void watchSelect(const P& provider, Select select, F&& onSlice) {
    watch_.watchSelect(provider, std::move(select), std::forward<F>(onSlice));
  }

  // Keeps any other subscription (a framework notifier, a stream) for the widget's life.
  void keep(platform::Subscription subscription) { subscriptions_.add(std::move(subscription)); }

  VelkiraAliveToken token() const { return alive_; }

  // fn wrapped so that it does nothing once the widget is gone.
  template <typename F>
  auto guard(F fn) const {
    return [alive = token(), fn = std::move(fn)](auto&&... args) {
      if (!alive.expired()) fn(std::forward<decltype(args)>(args)...);
    };
  }

  // Runs fn after the current step (a microtask), unless the widget is gone by then.
  void defer(std::function<void()> fn) const {
    platform::scheduleMicrotask([alive = token(), fn = std::move(fn)] {
      if (!alive.expired()) fn();
    });
  }

  // Cancels every subscription and expires the token now (the destructor does it too).
  void end() {
    watch_.clear();
    subscriptions_.cancelAll();
    alive_.reset();
  }

 private:
  platform::state::Watch watch_;
  std::shared_ptr<const void> alive_;
  platform::SubscriptionBag subscriptions_;
};
