#pragma once
// Cancelled: the error of a task that can no longer finish because what would
// have finished it went away (a Completer dropped without completing, a
// coroutine destroyed while it waited). Awaiting such a task rethrows it; a
// detached task or an unawaited one that ends in it is not reported as an error.
#include <exception>

namespace platform {

class Cancelled : public std::exception {
 public:
  const char* what() const noexcept override { return "Operación cancelada"; }
};

// Whether error holds a Cancelled.
bool isCancellation(std::exception_ptr error);

}  // namespace platform
