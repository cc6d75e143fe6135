#pragma once
// The reactive container: named providers created lazily on first read and
// disposed in reverse order of creation.
//
//   inline const platform::state::Provider<int> answerProvider{
//       "answerProvider", [](platform::state::Ref&) { return 42; }};
//   inline const platform::state::NotifierProvider<CounterNotifier> counterProvider{
//       "counterProvider", [](platform::state::Ref&) { return std::make_shared<CounterNotifier>();
//       }};
//
//   container.read(counterProvider)        // the notifier's state
//   container.notifier(counterProvider)    // the notifier itself
//   container.listen(counterProvider, [](const int& prev, const int& next) {...})
//   container.listenSelect(sipProvider, &SipState::registrations,
//                          [](const auto& prev, const auto& next) {...})
//
// A provider that watches another (ref.watch) is rebuilt whenever that one
// changes, and its listeners get (previous, next). Families make one provider per
// key: `lineModeProvider(id)`. A provider marked autoDispose goes away once nothing
// listens to it or watches it. Tests replace a provider with overrideWith before
// its first read. Widgets listen through a Watch (watch.h).
//
// A first read whose create throws keeps nothing: the read throws and the next
// read tries again. A rebuild whose create throws leaves the provider failed:
// reading or watching it rethrows that error (so what watches it fails too),
// its listeners hear nothing, and the error goes once to the unhandled-error
// log. Its old value is not kept, since its dispose hooks have already run and
// it no longer matches what it was computed from. The provider still watches
// what the failed create watched, so the next change there rebuilds it; when
// that succeeds its listeners get (last good value, new value).
#include <algorithm>
#include <any>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/async/listener_list.h"
#include "platform/async/subscription.h"
#include "platform/state/notifier.h"

namespace platform::state {

class Container;
class Ref;

// A provider of a plain value, computed by create.
template <typename T>
struct Provider {
  using Value = T;
  using Created = T;
  std::string name;
  std::function<T(Ref&)> create;
  bool autoDispose = false;
};

// A provider of a Notifier subclass; reading it gives the notifier's state.
template <typename N>
struct NotifierProvider {
  using Value = typename N::StateType;
  using Created = std::shared_ptr<N>;
  std::string name;
  std::function<std::shared_ptr<N>(Ref&)> create;
  bool autoDispose = false;
};

template <typename S>
using StateProvider = NotifierProvider<StateNotifier<S>>;

// A state provider that starts from a fixed value.
template <typename S>
StateProvider<S> makeStateProvider(std::string name, S initial) {
  return StateProvider<S>{std::move(name),
                          [initial](Ref&) { return std::make_shared<StateNotifier<S>>(initial); }};
}

// One provider per key. The per-key providers live as long as the family.
template <typename P, typename Arg>
class Family {
 public:
  using CreateFn = std::function<typename P::Created(Ref&, const Arg&)>;
  Family(std::string name, CreateFn create, bool autoDispose = false)
      : name_(std::move(name)), create_(std::move(create)), autoDispose_(autoDispose) {}

  const P& operator()(const Arg& arg) const {
    auto it = members_.find(arg);
    if (it == members_.end()) {
      auto member = std::make_unique<P>();
      member->name = name_;
      member->autoDispose = autoDispose_;
      member->create = [create = create_, arg](Ref& ref) { return create(ref, arg); };
      it = members_.emplace(arg, std::move(member)).first;
    }
    return *it->second;
  }

  const std::string& name() const { return name_; }

 private:
  std::string name_;
  CreateFn create_;
  bool autoDispose_;
  mutable std::map<Arg, std::unique_ptr<P>> members_;
};

namespace detail {

class ElementBase {
 public:
  ElementBase(Container& c, std::string name, const void* key, bool autoDispose)
      : container(c), name(std::move(name)), key(key), autoDispose(autoDispose) {}
  virtual ~ElementBase() = default;
  ElementBase(const ElementBase&) = delete;
  ElementBase& operator=(const ElementBase&) = delete;

  Container& container;
  std::string name;
  const void* key;
  bool autoDispose;
  bool creating = false;
  std::size_t listenerCount = 0;
  std::vector<ElementBase*> dependencies;
  std::vector<ElementBase*> dependents;
  std::vector<std::function<void()>> disposeHooks;
  std::vector<Subscription> refSubscriptions;
  std::shared_ptr<int> life = std::make_shared<int>(0);
  // Set while the last rebuild failed: reading the provider rethrows it.
  std::exception_ptr error;

  virtual void build() = 0;
  // Recomputes after a dependency changed; tells listeners and dependents.
  virtual void rebuild() = 0;
  virtual void releaseValue() = 0;

  // Runs dispose hooks, drops subscriptions and dependency edges.
  void teardown();
  bool unused() const { return listenerCount == 0 && dependents.empty(); }
  bool failed() const { return error != nullptr; }
  // Throws the failed rebuild's error (a logic_error when there is none).
  [[noreturn]] void rethrowFailure() const;
  // Called from a rebuild's catch: keeps the error for reads, goes on watching
  // what the value before it watched (as well as what the failed create got to
  // watch) so that a later change retries, and reports the error once (a
  // dependent failing only because it watches a failed provider is not reported
  // again).
  void fail(std::exception_ptr e, const std::vector<ElementBase*>& watchedBefore);
};

template <typename V>
class ValueElement : public ElementBase {
 public:
  using ElementBase::ElementBase;
  using Listener = std::function<void(const V&, const V&)>;

  virtual const V& value() = 0;

  using Listeners = ListenerList<void(const V&, const V&)>;
  // Counts the element's listeners down when one is cancelled.
  struct Entry : Listeners::Entry {
    ElementBase* element = nullptr;
    std::weak_ptr<int> life;
    void onCancel() override;
  };

  Subscription addListener(Listener fn) {
    auto e = std::make_shared<Entry>();
    e->fn = std::move(fn);
    e->element = this;
    e->life = life;
    ++listenerCount;
    return listeners.add(std::move(e));
  }

  void notifyChanged(const V& prev, const V& next);

  Listeners listeners;
};

void reportListenerError(std::exception_ptr e);

// A (previous, next) listener that tells fn only when selector's result differs
// by ==. The selector may return a reference into the value (a member pointer
// does) so that nothing is copied to compare.
template <typename V, typename Sel, typename F>
auto selectingListener(Sel selector, F fn) {
  return [selector = std::move(selector), fn = std::move(fn)](const V& prev, const V& next) {
    decltype(auto) before = std::invoke(selector, prev);
    decltype(auto) after = std::invoke(selector, next);
    if (!(before == after)) fn(before, after);
  };
}

void scheduleAutoDisposeCheck(Container& c, const void* key, std::weak_ptr<int> life);
void rebuildDependents(ElementBase& e);

template <typename V>
void ValueElement<V>::Entry::onCancel() {
  if (life.expired()) return;
  if (element->listenerCount > 0) --element->listenerCount;
  if (element->autoDispose && element->unused()) {
    scheduleAutoDisposeCheck(element->container, element->key, life);
  }
}

template <typename V>
void ValueElement<V>::notifyChanged(const V& prev, const V& next) {
  listeners.notify(reportListenerError, prev, next);
  rebuildDependents(*this);
}

}  // namespace detail

class Ref {
 public:
  Ref(Container& c, detail::ElementBase& self) : container_(c), self_(self) {}

  template <typename P>
  const typename P::Value& watch(const P& p);
  template <typename P>
  const typename P::Value& read(const P& p);
  template <typename N>
  N& notifier(const NotifierProvider<N>& p);
  // Listens for the life of this provider's current value.
  template <typename P, typename F>
  void listen(const P& p, F&& fn);
  template <typename P, typename Sel, typename F>
  void listenSelect(const P& p, Sel selector, F fn);
  void onDispose(std::function<void()> fn) { self_.disposeHooks.push_back(std::move(fn)); }
  Container& container() { return container_; }

 private:
  Container& container_;
  detail::ElementBase& self_;
};

namespace detail {

template <typename T>
class ProviderElement final : public ValueElement<T> {
 public:
  ProviderElement(Container& c, const Provider<T>& def, std::function<T(Ref&)> create)
      : ValueElement<T>(c, def.name, &def, def.autoDispose), create_(std::move(create)) {}

  const T& value() override {
    if (!value_) this->rethrowFailure();
    return *value_;
  }
  void build() override {
    Ref ref(this->container, *this);
    value_.emplace(create_(ref));
  }
  void rebuild() override {
    // After a failure the last good value stands in as "previous" for the
    // listeners once a later rebuild succeeds.
    std::optional<T> previous = value_ ? std::move(value_) : std::move(lastGood_);
    value_.reset();
    lastGood_.reset();
    const std::vector<ElementBase*> watchedBefore = this->dependencies;
    this->teardown();
    try {
      build();
    } catch (...) {
      lastGood_ = std::move(previous);
      this->fail(std::current_exception(), watchedBefore);
      rebuildDependents(*this);
      return;
    }
    this->error = nullptr;
    if (previous) {
      this->notifyChanged(*previous, *value_);
    } else {
      rebuildDependents(*this);
    }
  }
  void releaseValue() override {
    value_.reset();
    lastGood_.reset();
  }

 private:
  std::function<T(Ref&)> create_;
  std::optional<T> value_;
  std::optional<T> lastGood_;
};

template <typename N>
class NotifierElement final : public ValueElement<typename N::StateType> {
 public:
  using S = typename N::StateType;
  NotifierElement(Container& c, const NotifierProvider<N>& def,
                  std::function<std::shared_ptr<N>(Ref&)> create)
      : ValueElement<S>(c, def.name, &def, def.autoDispose), create_(std::move(create)) {}

  const S& value() override {
    if (!notifier_) this->rethrowFailure();
    return notifier_->state();
  }
  N& notifier() {
    if (!notifier_) this->rethrowFailure();
    return *notifier_;
  }

  void build() override {
    Ref ref(this->container, *this);
    std::shared_ptr<N> created = create_(ref);
    if (!created) throw std::logic_error(this->name + " created no notifier");
    notifier_ = std::move(created);
    sub_ = notifier_->addListener(
        [this](const S& prev, const S& next) { this->notifyChanged(prev, next); });
  }
  void rebuild() override {
    std::optional<S> previous =
        notifier_ ? std::optional<S>(notifier_->state()) : std::move(lastGood_);
    lastGood_.reset();
    const std::vector<ElementBase*> watchedBefore = this->dependencies;
    this->teardown();
    releaseValue();
    try {
      build();
    } catch (...) {
      lastGood_ = std::move(previous);
      this->fail(std::current_exception(), watchedBefore);
      rebuildDependents(*this);
      return;
    }
    this->error = nullptr;
    if (previous) {
      this->notifyChanged(*previous, notifier_->state());
    } else {
      rebuildDependents(*this);
    }
  }
  void releaseValue() override {
    sub_.cancel();
    if (notifier_) notifier_->dispose();
    notifier_.reset();
    lastGood_.reset();
  }

 private:
  std::function<std::shared_ptr<N>(Ref&)> create_;
  std::shared_ptr<N> notifier_;
  std::optional<S> lastGood_;  // the state before a failed rebuild
  Subscription sub_;
};

}  // namespace detail

class Container {
 public:
  Container() = default;
  ~Container() { dispose(); }
  Container(const Container&) = delete;
  Container& operator=(const Container&) = delete;

  template <typename P>
  const typename P::Value& read(const P& p) {
    auto& e = element(p);
    scheduleCheckIfUnused(e);
    return e.value();
  }

  template <typename N>
  N& notifier(const NotifierProvider<N>& p) {
    auto& e = element(p);
    scheduleCheckIfUnused(e);
    return e.notifier();
  }

  template <typename P, typename F>
  [[nodiscard]] Subscription listen(const P& p, F&& fn) {
    return element(p).addListener(std::forward<F>(fn));
  }

  // Like listen, but fn(previous slice, next slice) only hears a change that
  // changes selector(value) by ==; selector is a function of the provider's value
  // or a pointer to one of its members.
  template <typename P, typename Sel, typename F>
  [[nodiscard]] Subscription listenSelect(const P& p, Sel selector, F fn) {
    return listen(p,
                  detail::selectingListener<typename P::Value>(std::move(selector), std::move(fn)));
  }

  template <typename P>
  bool contains(const P& p) const {
    return elements_.count(&p) != 0;
  }

  // Replaces what a provider creates; must come before the provider's first read.
  template <typename P>
  void overrideWith(const P& p, std::function<typename P::Created(Ref&)> create) {
    if (contains(p)) throw std::logic_error("overrideWith after first read of " + p.name);
    overrides_[&p] = std::move(create);
  }

  // Names of the live providers in creation order (families repeat their name).
  std::vector<std::string> createdNames() const;

  // Disposes every provider in reverse order of creation. Idempotent.
  void dispose();
  bool disposed() const { return disposed_; }

  // Used by auto-dispose: removes the provider if nothing uses it any more.
  void disposeIfUnused(const void* key);

 private:
  friend class Ref;

  template <typename T>
  detail::ProviderElement<T>& element(const Provider<T>& p) {
    return elementFor<detail::ProviderElement<T>>(p);
  }
  template <typename N>
  detail::NotifierElement<N>& element(const NotifierProvider<N>& p) {
    return elementFor<detail::NotifierElement<N>>(p);
  }

  template <typename E, typename P>
  E& elementFor(const P& p) {
    if (disposed_) throw std::logic_error("Container disposed: cannot read " + p.name);
    auto it = elements_.find(&p);
    if (it != elements_.end()) {
      if (it->second->creating) throw std::logic_error("Circular dependency on " + p.name);
      return static_cast<E&>(*it->second);
    }
    auto create = p.create;
    if (auto o = overrides_.find(&p); o != overrides_.end()) {
      create = std::any_cast<std::function<typename P::Created(Ref&)>>(o->second);
    }
    auto owned = std::make_unique<E>(*this, p, std::move(create));
    E& e = *owned;
    elements_.emplace(&p, std::move(owned));
    e.creating = true;
    try {
      e.build();
    } catch (...) {
      e.creating = false;
      e.teardown();
      elements_.erase(&p);
      throw;
    }
    e.creating = false;
    order_.push_back(&e);
    return e;
  }

  void scheduleCheckIfUnused(detail::ElementBase& e);

  std::unordered_map<const void*, std::unique_ptr<detail::ElementBase>> elements_;
  std::unordered_map<const void*, std::any> overrides_;
  std::vector<detail::ElementBase*> order_;
  bool disposed_ = false;
};

template <typename P>
const typename P::Value& Ref::watch(const P& p) {
  auto& dep = container_.element(p);
  if (std::find(self_.dependencies.begin(), self_.dependencies.end(), &dep) ==
      self_.dependencies.end()) {
    self_.dependencies.push_back(&dep);
    dep.dependents.push_back(&self_);
  }
  return dep.value();
}

template <typename P>
const typename P::Value& Ref::read(const P& p) {
  return container_.read(p);
}

template <typename N>
N& Ref::notifier(const NotifierProvider<N>& p) {
  return container_.notifier(p);
}

template <typename P, typename F>
void Ref::listen(const P& p, F&& fn) {
  self_.refSubscriptions.push_back(container_.listen(p, std::forward<F>(fn)));
}

template <typename P, typename Sel, typename F>
void Ref::listenSelect(const P& p, Sel selector, F fn) {
  self_.refSubscriptions.push_back(container_.listenSelect(p, std::move(selector), std::move(fn)));
}

}  // namespace platform::state
