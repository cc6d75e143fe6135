/*
 * Installs a sink that appends to errors and restores the previous sink on destruction, so nested
 * captures must end in reverse order.
 */
#pragma once
// Captures what reaches platform::reportUnhandledError while in scope.
#include <string>
#include <vector>

#include "platform/core/debug.h"

namespace testing_support {

class ErrorCapture {
 public:
  ErrorCapture() {
    previous_ = platform::setUnhandledErrorSink([this](const std::string& t) { errors.push_back(t); });
  }
  ~ErrorCapture() { platform::setUnhandledErrorSink(previous_); }
  // The sink holds this object's address, so it must stay put.
  ErrorCapture(const ErrorCapture&) = delete;
  ErrorCapture& operator=(const ErrorCapture&) = delete;

  std::vector<std::string> errors;

 private:
  platform::TextSink previous_;
};

}  // namespace testing_support
