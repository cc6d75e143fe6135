#pragma once
// Driving the main loop from tests.
#include <functional>
#include <stdexcept>
#include <string>

#include "platform/async/task.h"

namespace testing_support {

// Runs the default main context until pred() holds or timeoutMs passes; returns pred().
bool runUntil(const std::function<bool()>& pred, int timeoutMs = 5000);

// Runs the loop for about ms milliseconds.
void runFor(int ms);

// Runs the loop until the task finishes and returns its result (rethrows its error).
template <typename T>
decltype(auto) awaitTask(const platform::Task<T>& task, int timeoutMs = 10000) {
  if (!runUntil([&] { return task.isDone(); }, timeoutMs)) {
    throw std::runtime_error("task did not finish within " + std::to_string(timeoutMs) + " ms");
  }
  return task.result();
}

}  // namespace testing_support
