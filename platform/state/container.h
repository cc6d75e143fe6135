#pragma once
// The reactive container: named providers created lazily on first read and
// disposed in reverse order of creation.
//
//   inline const platform::state::Provider<int> answerProvider{
//       "answerProvider", [](platform::state::Ref&) { return 42; }};
//   inline const platform::state::NotifierProvider<CounterNotifier> counterProvider{
//       "counterProvider", [](platform::state::Ref&) { return std::make_shared<CounterNotifier>(); }};
//
//   container.read(counterProvider)        // the notifier's state
//   container.notifier(counterProvider)    // the notifier itself
//   container.listen(counterProvider, [](const int& prev, const int& next) {...})
//
// A provider that watches another (ref.watch) is rebuilt whenever that one
// changes, and its listeners get (previous, next). Families make one provider per
// key: `lineModeProvider(id)`. A provider marked autoDispose goes away once nothing
// listens to it or watches it. Tests replace a provider with overrideWith before
// its first read.
#include <algorithm>
#include <any>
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
  return StateProvider<S>{std::move(name), [initial](Ref&) {
                            return std::make_shared<StateNotifier<S>>(initial);
                          }};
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

  virtual void build() = 0;
  // Recomputes after a dependency changed; tells listeners and dependents.
  virtual void rebuild() = 0;
  virtual void releaseValue() = 0;

  // Runs dispose hooks, drops subscriptions and dependency edges.
  void teardown();
  bool unused() const { return listenerCount == 0 && dependents.empty(); }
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

  const T& value() override { return *value_; }
  void build() override {
    Ref ref(this->container, *this);
    value_.emplace(create_(ref));
  }
  void rebuild() override {
    std::optional<T> previous = std::move(value_);
    value_.reset();
    this->teardown();
    build();
    this->notifyChanged(*previous, *value_);
  }
  void releaseValue() override { value_.reset(); }

 private:
  std::function<T(Ref&)> create_;
  std::optional<T> value_;
};

template <typename N>
class NotifierElement final : public ValueElement<typename N::StateType> {
 public:
  using S = typename N::StateType;
  NotifierElement(Container& c, const NotifierProvider<N>& def,
                  std::function<std::shared_ptr<N>(Ref&)> create)
      : ValueElement<S>(c, def.name, &def, def.autoDispose), create_(std::move(create)) {}

  const S& value() override { return notifier_->state(); }
  N& notifier() { return *notifier_; }

  void build() override {
    Ref ref(this->container, *this);
    notifier_ = create_(ref);
    if (!notifier_) throw std::logic_error(this->name + " created no notifier");
    sub_ = notifier_->addListener([this](const S& prev, const S& next) { this->notifyChanged(prev, next); });
  }
  void rebuild() override {
    S previous = notifier_->state();
    this->teardown();
    releaseValue();
    build();
    this->notifyChanged(previous, notifier_->state());
  }
  void releaseValue() override {
    sub_.cancel();
    if (notifier_) notifier_->dispose();
    notifier_.reset();
  }

 private:
  std::function<std::shared_ptr<N>(Ref&)> create_;
  std::shared_ptr<N> notifier_;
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
  if (std::find(self_.dependencies.begin(), self_.dependencies.end(), &dep) == self_.dependencies.end()) {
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

}  // namespace platform::state
