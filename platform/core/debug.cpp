/*
 * Sends debug lines and unhandled errors to two separate replaceable sinks, falling back to
 * standard error while a sink is empty. Exceptions are first turned into text by
 * describeException() and then take the same path as text errors.
 */
#include "platform/core/debug.h"

#include <cstdio>
#include <stdexcept>
#include <utility>

namespace platform {
namespace {

// Created on first use, so it can be called even during static initialisation.
TextSink& debugSink() {
  static TextSink sink;
  return sink;
}

TextSink& errorSink() {
  static TextSink sink;
  return sink;
}

void toStderr(const char* prefix, const std::string& text) {
  std::fprintf(stderr, "%s%s\n", prefix, text.c_str());
}

}  // namespace

void debugPrint(const std::string& line) {
  if (auto& sink = debugSink()) {
    sink(line);
  } else {
    toStderr("", line);
  }
}

void reportUnhandledError(const std::string& text) {
  if (auto& sink = errorSink()) {
    sink(text);
  } else {
    toStderr("Error: ", text);
  }
}

void reportUnhandledError(std::exception_ptr error) { reportUnhandledError(describeException(error)); }

std::string describeException(std::exception_ptr error) {
  // Must come first: rethrowing a null exception_ptr is undefined behaviour.
  if (!error) return "null";
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (const std::string& s) {
    return s;
  } catch (const char* s) {
    // A std::string cannot be built from a null pointer.
    return s ? s : "null";
  } catch (...) {
    return "Excepción desconocida";
  }
}

TextSink setDebugSink(TextSink sink) { return std::exchange(debugSink(), std::move(sink)); }

TextSink setUnhandledErrorSink(TextSink sink) { return std::exchange(errorSink(), std::move(sink)); }

}  // namespace platform
