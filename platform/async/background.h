#pragma once
// runInBackground: work that would hold the main loop up for too long (reading
// and parsing a file of megabytes) runs on a thread of its own; its task
// completes on the main context with the work's value or its exception.
//
// The work must touch nothing of the main thread's: it gets its inputs by
// value and hands back a value. It is not cancelled: a caller that is gone by
// then holds a weak token and lets the result drop.
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <utility>

#include "platform/async/main_context.h"
#include "platform/async/task.h"

namespace platform {

template <typename T>
Task<T> runInBackground(std::function<T()> work) {
  Completer<T> done;
  Task<T> task = done.task();
  // The completer is handed to the main context and completed there; the
  // thread never holds the last copy of it.
  auto slot = std::make_shared<std::optional<Completer<T>>>(std::move(done));
  std::thread([work = std::move(work), slot]() mutable {
    auto value = std::make_shared<std::optional<T>>();
    std::exception_ptr error;
    try {
      value->emplace(work());
    } catch (...) {
      error = std::current_exception();
    }
    work = nullptr;  // what the work held goes here, off the main thread
    postToMain([slot, value, error] {
      Completer<T> completer = std::move(**slot);
      slot->reset();
      if (error) {
        completer.completeError(error);
      } else {
        completer.complete(std::move(**value));
      }
    });
  }).detach();
  return task;
}

}  // namespace platform
