#pragma once
// Task<T>: an eager coroutine on the UI thread's main context.
//
// - Calling an async function runs it synchronously up to its first co_await that
//   has to wait, so work done before that point is visible when the call returns.
// - co_await on a finished task continues at once; otherwise the awaiting coroutine
//   resumes, on the main thread, when the task finishes. A task can be awaited by
//   any number of coroutines (copies share one result).
// - An exception thrown inside a task travels to whoever awaits it.
// - A failed task that nobody ever awaits (dropped, or handed to detach) reports
//   its exception through platform::reportUnhandledError instead of ending the process.
// - Completer<T> completes a task by hand (one-shot). When the last copy of a
//   completer goes away without completing, its task completes with
//   platform::Cancelled (cancelled.h): whoever awaits it resumes at once, inside
//   that destruction, with co_await throwing Cancelled, and whoever holds a copy
//   of a task waiting on it sees it end instead of pending forever. The same
//   happens to a coroutine's task when its frame is destroyed before it finished.
//   A task that ends in Cancelled is never reported as unhandled, so detach drops
//   it quietly. Code after a co_await that catches everything must therefore not
//   touch an owner it holds no weak token on: the owner may be mid-destruction.
//
// Write async code as coroutine functions taking their arguments by value. A
// capturing lambda that is itself a coroutine dangles once the lambda is gone.
//
// GCC 12 can destroy a temporary that has a destructor twice when it is built
// inside a co_await expression (for example `co_await f(Lambda{...})`). Build the
// task first as a named local and await that: `auto t = f(...); co_await t;`.
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/async/cancelled.h"

namespace platform {

template <typename T>
class Task;
template <typename T>
class Completer;

namespace detail {

void reportUnobservedError(std::exception_ptr error);
void runCallback(const std::function<void()>& cb);  // reports what it throws

template <typename T>
struct ValueSlot {
  std::optional<T> value;
  const T& get() const { return *value; }
};
template <>
struct ValueSlot<void> {
  void get() const {}
};

template <typename T>
class TaskState {
 public:
  TaskState() = default;
  TaskState(const TaskState&) = delete;
  TaskState& operator=(const TaskState&) = delete;

  ~TaskState() {
    if (done_) {
      if (error_ && !observed_ && !cancelled_ && !isCancellation(error_)) {
        reportUnobservedError(error_);
      }
      return;
    }
    // Never completed, and nothing left that could complete it. A completer or a
    // coroutine cancels its state before letting go, so this only happens to a
    // state built by hand: its waiters can never resume and are destroyed (their
    // own tasks then end in Cancelled).
    auto waiters = std::move(waiters_);
    for (auto h : waiters) h.destroy();
  }

  bool done() const { return done_; }
  bool failed() const { return done_ && error_ != nullptr; }

  // Completes with Cancelled unless already done. The caller holds a reference.
  void cancel() {
    if (done_) return;
    cancelled_ = true;
    error_ = std::make_exception_ptr(Cancelled{});
    finish();
  }

  template <typename U = T, typename V>
  requires(!std::is_void_v<U>) void setValue(V&& v) {
    ensurePending();
    slot_.value.emplace(std::forward<V>(v));
    finish();
  }

  template <typename U = T>
  requires std::is_void_v<U>
  void setValue() {
    ensurePending();
    finish();
  }

  void setError(std::exception_ptr e) {
    ensurePending();
    error_ = std::move(e);
    finish();
  }

  // The coroutine machinery stores the result first and resumes waiters after its
  // own frame is gone, so these two are split.
  template <typename V>
  void storeValue(V&& v) {
    slot_.value.emplace(std::forward<V>(v));
  }
  void storeError(std::exception_ptr e) { error_ = std::move(e); }
  void finish() {
    done_ = true;
    auto waiters = std::move(waiters_);
    auto callbacks = std::move(callbacks_);
    for (auto h : waiters) h.resume();
    for (auto& cb : callbacks) runCallback(cb);
  }

  void addWaiter(std::coroutine_handle<> h) { waiters_.push_back(h); }
  void addCallback(std::function<void()> cb) {
    if (done_) {
      runCallback(cb);
    } else {
      callbacks_.push_back(std::move(cb));
    }
  }

  decltype(auto) get() {
    observed_ = true;
    if (error_) std::rethrow_exception(error_);
    if constexpr (std::is_void_v<T>) {
      return;
    } else {
      return static_cast<const T&>(slot_.get());
    }
  }

  std::exception_ptr error() {
    observed_ = true;
    return error_;
  }

  // The value moved out (rethrows the error); the state is left holding an
  // emptied value.
  template <typename U = T>
  requires(!std::is_void_v<U>) U take() {
    observed_ = true;
    if (error_) std::rethrow_exception(error_);
    return std::move(*slot_.value);
  }

  void markObserved() { observed_ = true; }
  const std::exception_ptr& peekError() const { return error_; }

 private:
  void ensurePending() const {
    if (done_) throw std::logic_error("Bad state: Future already completed");
  }

  bool done_ = false;
  bool observed_ = false;
  bool cancelled_ = false;
  std::exception_ptr error_;
  ValueSlot<T> slot_;
  std::vector<std::coroutine_handle<>> waiters_;
  std::vector<std::function<void()>> callbacks_;
};

template <typename T>
struct PromiseBase {
  std::shared_ptr<TaskState<T>> state = std::make_shared<TaskState<T>>();

  PromiseBase() = default;
  PromiseBase(const PromiseBase&) = delete;
  PromiseBase& operator=(const PromiseBase&) = delete;
  // A frame destroyed while suspended (its state still here: the final step
  // takes it) never finishes: its task ends in Cancelled.
  ~PromiseBase() {
    if (auto keep = std::move(state); keep && !keep->done()) keep->cancel();
  }

  std::suspend_never initial_suspend() noexcept { return {}; }

  struct FinalAwaiter {
    bool await_ready() noexcept { return false; }
    template <typename P>
    void await_suspend(std::coroutine_handle<P> h) noexcept {
      // Keep the state, drop the frame, then wake the waiters from the stack.
      auto st = std::move(h.promise().state);
      h.destroy();
      st->finish();
    }
    void await_resume() noexcept {}
  };
  FinalAwaiter final_suspend() noexcept { return {}; }

  void unhandled_exception() { state->storeError(std::current_exception()); }
};

template <typename T>
struct Promise : PromiseBase<T> {
  Task<T> get_return_object();
  template <typename V>
  void return_value(V&& v) {
    this->state->storeValue(std::forward<V>(v));
  }
};

template <>
struct Promise<void> : PromiseBase<void> {
  Task<void> get_return_object();
  void return_void() {}
};

template <typename T>
class Awaiter {
 public:
  explicit Awaiter(std::shared_ptr<TaskState<T>> s) : strong_(std::move(s)), raw_(strong_.get()) {}
  bool await_ready() const { return raw_->done(); }
  void await_suspend(std::coroutine_handle<> h) {
    // While suspended the waiter holds no reference of its own: if every other
    // reference goes away before completion, the state destroys this coroutine.
    auto local = std::move(strong_);
    local->addWaiter(h);
  }
  decltype(auto) await_resume() {
    if constexpr (std::is_void_v<T>) {
      raw_->get();
    } else {
      return T(raw_->get());
    }
  }

 private:
  std::shared_ptr<TaskState<T>> strong_;
  TaskState<T>* raw_;
};

}  // namespace detail

template <typename T = void>
class [[nodiscard]] Task {
 public:
  using promise_type = detail::Promise<T>;
  using value_type = T;

  Task() = default;
  explicit Task(std::shared_ptr<detail::TaskState<T>> state) : state_(std::move(state)) {}

  template <typename V>
  requires(!std::is_void_v<T>) static Task ready(V&& v) {
    auto s = std::make_shared<detail::TaskState<T>>();
    s->setValue(std::forward<V>(v));
    return Task(std::move(s));
  }
  static Task ready() requires std::is_void_v<T> {
    auto s = std::make_shared<detail::TaskState<T>>();
    s->setValue();
    return Task(std::move(s));
  }
  static Task failed(std::exception_ptr e) {
    auto s = std::make_shared<detail::TaskState<T>>();
    s->setError(std::move(e));
    return Task(std::move(s));
  }

  bool valid() const { return state_ != nullptr; }
  bool isDone() const { return state_ && state_->done(); }
  bool isFailed() const { return state_ && state_->failed(); }
  // Ended in Cancelled (see Completer). Does not count as observing the error.
  bool isCancelled() const { return isFailed() && isCancellation(state_->peekError()); }

  // The result of a finished task (rethrows its exception). For tests and loop drivers.
  decltype(auto) result() const {
    if (!isDone()) throw std::logic_error("Task not finished");
    return state_->get();
  }
  std::exception_ptr error() const { return state_ ? state_->error() : nullptr; }
  // The value of a finished task moved out of it (rethrows its exception), for
  // the only reader of a large result: co_await hands out a copy, since a task
  // may have several readers. Whoever reads it afterwards finds it emptied.
  template <typename U = T>
  requires(!std::is_void_v<U>) U take() {
    if (!isDone()) throw std::logic_error("Task not finished");
    return state_->template take<U>();
  }

  // Runs cb once the task is finished (at once when it already is). cb should
  // read the result through this task; otherwise the error counts as unobserved.
  void onDone(std::function<void()> cb) const { state_->addCallback(std::move(cb)); }

  detail::Awaiter<T> operator co_await() const& { return detail::Awaiter<T>(state_); }
  detail::Awaiter<T> operator co_await() && { return detail::Awaiter<T>(std::move(state_)); }

  // Used by detach: the caller gives up the result.
  std::shared_ptr<detail::TaskState<T>> releaseState() && { return std::move(state_); }

 private:
  std::shared_ptr<detail::TaskState<T>> state_;
};

// Waits until the task has finished, without reading it (then take() it):
//   auto reading = f();
//   co_await platform::settled(reading);
//   auto rows = reading.take();
template <typename T>
struct Settled {
  const Task<T>& task;
  bool await_ready() const { return task.isDone(); }
  void await_suspend(std::coroutine_handle<> waiting) const {
    task.onDone([waiting] { waiting.resume(); });
  }
  void await_resume() const {}
};
template <typename T>
Settled<T> settled(const Task<T>& task) {
  return Settled<T>{task};
}

namespace detail {
template <typename T>
Task<T> Promise<T>::get_return_object() {
  return Task<T>(this->state);
}
inline Task<void> Promise<void>::get_return_object() {
  return Task<void>(this->state);
}
}  // namespace detail

// Runs a task without awaiting it. An exception escaping it is reported through
// platform::reportUnhandledError ("Error" in the diagnostic log), never
// std::terminate; Cancelled is not an error and is dropped quietly.
template <typename T>
void detach(Task<T> task) {
  auto state = std::move(task).releaseState();
  (void)state;  // a failure is reported when the last reference goes
}

// A one-shot completion that many waiters can await. Copies share the one
// completion; when the last copy goes without completing, the task completes
// with Cancelled (see the top of this file).
template <typename T = void>
class Completer {
 public:
  Completer() : core_(std::make_shared<Core>()) {}

  Task<T> task() const { return Task<T>(core_->state); }
  bool isCompleted() const { return core_->state->done(); }

  template <typename V>
  requires(!std::is_void_v<T>) void complete(V&& v) {
    auto keep = core_;
    keep->state->setValue(std::forward<V>(v));
  }
  void complete() requires std::is_void_v<T> {
    auto keep = core_;
    keep->state->setValue();
  }
  void completeError(std::exception_ptr e) {
    auto keep = core_;
    keep->state->setError(std::move(e));
  }
  template <typename E>
  void completeError(E&& e) {
    completeError(std::make_exception_ptr(std::forward<E>(e)));
  }

 private:
  // Counts the completer's copies apart from the task's.
  struct Core {
    std::shared_ptr<detail::TaskState<T>> state = std::make_shared<detail::TaskState<T>>();
    Core() = default;
    Core(const Core&) = delete;
    Core& operator=(const Core&) = delete;
    ~Core() {
      auto keep = state;
      keep->cancel();
    }
  };
  std::shared_ptr<Core> core_;
};

}  // namespace platform
