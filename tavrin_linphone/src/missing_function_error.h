#pragma once
// A library that lacks a function the engine binds. An argument error rather
// than a SipException: it means the installed library does not fit the
// program, and it fails the operation that needed the core.
#include <stdexcept>
#include <string>

namespace tavrin {

class MissingFunctionError : public std::invalid_argument {
 public:
  MissingFunctionError(std::string function, std::string library)
      : std::invalid_argument(library + " no tiene la función " + function),
        function_(std::move(function)),
        library_(std::move(library)) {}

  const std::string& function() const { return function_; }
  const std::string& library() const { return library_; }

 private:
  std::string function_;
  std::string library_;
};

}  // namespace tavrin
