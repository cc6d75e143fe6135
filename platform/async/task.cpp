#include "platform/async/task.h"

#include "platform/core/debug.h"

namespace platform::detail {

void reportUnobservedError(std::exception_ptr error) { reportUnhandledError(error); }

void runCallback(const std::function<void()>& cb) {
  try {
    cb();
  } catch (...) {
    reportUnhandledError(std::current_exception());
  }
}

}  // namespace platform::detail

#include "platform/async/broadcast.h"

namespace platform::detail {

void callGuarded(const std::function<void()>& fn) {
  try {
    fn();
  } catch (...) {
    reportUnhandledError(std::current_exception());
  }
}

}  // namespace platform::detail
