/*
 * Hands exceptions from callbacks and unread failed tasks to reportUnhandledError, and tells
 * cancellation apart from real failure.
 */
#include "platform/async/task.h"

#include "platform/core/debug.h"

namespace platform::detail {

void reportUnobservedError(std::exception_ptr error) {
  reportUnhandledError(error);
}

void runCallback(const std::function<void()>& cb) {
  try {
    cb();
  } catch (const Cancelled&) {
    // A callback reading a cancelled task's result: not an error.
  } catch (...) {
    reportUnhandledError(std::current_exception());
  }
}

}  // namespace platform::detail

namespace platform {

bool isCancellation(std::exception_ptr error) {
  // A null pointer must stop here, since rethrowing it is undefined behaviour.
  if (!error) return false;
  try {
    std::rethrow_exception(error);
  } catch (const Cancelled&) {
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace platform

#include "platform/async/broadcast.h"

namespace platform::detail {

// Unlike runCallback, this reports Cancelled too, because no handler singles it out.
void callGuarded(const std::function<void()>& fn) {
  try {
    fn();
  } catch (...) {
    reportUnhandledError(std::current_exception());
  }
}

}  // namespace platform::detail
