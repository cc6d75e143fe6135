/*
 * Does the work of the provider graph that needs no value type: tearing elements down, recording
 * failed rebuilds, passing changes to dependents and disposing. Each edge is stored at both ends,
 * so teardown also takes the element out of its dependencies' dependents. Losing a last dependent
 * only schedules a check; disposeIfUnused tests again when that microtask runs.
 */
#include "platform/state/container.h"

#include "platform/async/main_context.h"
#include "platform/core/debug.h"

namespace platform::state {
namespace detail {

void reportListenerError(std::exception_ptr e) {
  platform::reportUnhandledError(e);
}

void ElementBase::teardown() {
  // Moved out first, so a hook that registers another cannot disturb this loop.
  auto hooks = std::move(disposeHooks);
  disposeHooks.clear();
  for (auto it = hooks.rbegin(); it != hooks.rend(); ++it) {
    try {
      (*it)();
    } catch (...) {
      reportListenerError(std::current_exception());
    }
  }
  refSubscriptions.clear();
  auto deps = std::move(dependencies);
  dependencies.clear();
  for (ElementBase* dep : deps) {
    std::erase(dep->dependents, this);
    if (dep->autoDispose && dep->unused())
      scheduleAutoDisposeCheck(dep->container, dep->key, dep->life);
  }
}

void ElementBase::rethrowFailure() const {
  if (error) std::rethrow_exception(error);
  throw std::logic_error(name + " has no value");
}

void ElementBase::fail(std::exception_ptr e, const std::vector<ElementBase*>& watchedBefore) {
  error = std::move(e);
  // If A and B were watched before and the failed create reached only A, B is added back at both
  // ends, and a change in B still triggers a retry.
  for (ElementBase* dep : watchedBefore) {
    if (std::find(dependencies.begin(), dependencies.end(), dep) != dependencies.end()) continue;
    dependencies.push_back(dep);
    dep->dependents.push_back(this);
  }
  // Compares exception identity, not message: a dependency's rethrown error counts as already
  // reported.
  const bool inherited = std::any_of(dependencies.begin(), dependencies.end(),
                                     [&](const ElementBase* dep) { return dep->error == error; });
  if (!inherited) platform::reportUnhandledError(name + ": " + platform::describeException(error));
}

void scheduleAutoDisposeCheck(Container& c, const void* key, std::weak_ptr<int> life) {
  // Deferred, so a provider read and listened to in the same step survives.
  scheduleMicrotask([&c, key, life] {
    if (life.expired()) return;  // already gone, and with it maybe the container
    c.disposeIfUnused(key);
  });
}

void rebuildDependents(ElementBase& e) {
  // A rebuild edits e.dependents through teardown and watch, and may destroy elements, hence a
  // copy with life tokens, tested before d is touched.
  std::vector<std::pair<ElementBase*, std::weak_ptr<int>>> targets;
  for (ElementBase* d : e.dependents) targets.emplace_back(d, d->life);
  for (auto& [d, life] : targets) {
    if (life.expired() || d->container.disposed()) continue;
    d->rebuild();
  }
}

}  // namespace detail

void Container::scheduleCheckIfUnused(detail::ElementBase& e) {
  if (e.autoDispose && e.unused()) detail::scheduleAutoDisposeCheck(*this, e.key, e.life);
}

void Container::disposeIfUnused(const void* key) {
  auto it = elements_.find(key);
  if (it == elements_.end()) return;
  detail::ElementBase& e = *it->second;
  if (!e.autoDispose || !e.unused() || e.creating) return;
  e.teardown();
  e.releaseValue();
  // Must precede the erase below, which destroys e.
  std::erase(order_, &e);
  elements_.erase(it);
}

std::vector<std::string> Container::createdNames() const {
  std::vector<std::string> names;
  for (const auto* e : order_) names.push_back(e->name);
  return names;
}

void Container::dispose() {
  if (disposed_) return;
  // Set before the hooks run, so one that reads a provider gets a logic_error instead of creating
  // an element during the loop.
  disposed_ = true;
  for (auto it = order_.rbegin(); it != order_.rend(); ++it) {
    (*it)->teardown();
    (*it)->releaseValue();
  }
  order_.clear();
  elements_.clear();
}

}  // namespace platform::state
