#pragma once
// Result<T>: a success holding a value or an error holding a Failure.
// runGuarded is the boundary: everything below it may throw; callers above it
// receive a Result.
#include <exception>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

#include "platform/async/task.h"
#include "velkira/src/core/failure.h"
#include "velkira/src/core/text_form.h"

template <typename T>
struct Success {
  T value;
  bool operator==(const Success&) const = default;
};
template <>
struct Success<void> {
  bool operator==(const Success&) const = default;
};

template <typename T>
struct Error {
  Failure failure;
  bool operator==(const Error& other) const { return failure == other.failure; }
};

template <typename T>
class Result {
 public:
  Result(Success<T> s) : v_(std::move(s)) {}  // NOLINT: implicit like the variants themselves
  Result(Error<T> e) : v_(std::move(e)) {}    // NOLINT

  template <typename V>
    requires(!std::is_void_v<T>)
  static Result ok(V&& value) {
    return Success<T>{T(std::forward<V>(value))};
  }
  static Result ok()
    requires std::is_void_v<T>
  {
    return Success<void>{};
  }
  static Result err(Failure f) { return Error<T>{std::move(f)}; }

  bool isSuccess() const { return std::holds_alternative<Success<T>>(v_); }
  bool isError() const { return !isSuccess(); }

  // The failure of an Error; nullptr for a Success.
  const Failure* failure() const {
    const auto* e = std::get_if<Error<T>>(&v_);
    return e ? &e->failure : nullptr;
  }

  // The value of a Success, nothing for an Error.
  auto valueOrNull() const
    requires(!std::is_void_v<T>)
  {
    const auto* s = std::get_if<Success<T>>(&v_);
    return s ? std::optional<T>(s->value) : std::optional<T>();
  }

  // Calls the callback that matches the variant and returns what it returns.
  template <typename OnSuccess, typename OnFailure>
  auto when(OnSuccess&& success, OnFailure&& failure) const {
    if (const auto* s = std::get_if<Success<T>>(&v_)) {
      if constexpr (std::is_void_v<T>) {
        (void)s;
        return success();
      } else {
        return success(s->value);
      }
    }
    return failure(std::get<Error<T>>(v_).failure);
  }

  // "Result.ok(value)" or "Result.err(Failure(...))".
  std::string toString() const {
    if (const auto* s = std::get_if<Success<T>>(&v_)) {
      if constexpr (std::is_void_v<T>) {
        (void)s;
        return "Result.ok(null)";
      } else {
        return "Result.ok(" + velkira_text::textOf(s->value) + ")";
      }
    }
    return "Result.err(" + std::get<Error<T>>(v_).failure.toString() + ")";
  }

  bool operator==(const Result& other) const = default;

 private:
  std::variant<Success<T>, Error<T>> v_;
};

// Maps a thrown error to a Failure. C++ has no stack trace to hand over.
using FailureMapper = std::function<Failure(std::exception_ptr)>;

namespace velkira_detail {

inline Failure defaultFailure(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::string& text) {
    return UnknownFailure(text, std::nullopt, FailureCause(text));
  } catch (const char* text) {
    return UnknownFailure(text ? text : "null", std::nullopt, FailureCause(std::string(text ? text : "null")));
  } catch (const std::exception& e) {
    return UnknownFailure(e.what(), std::nullopt, FailureCause(error));
  } catch (...) {
    return UnknownFailure("Excepción desconocida", std::nullopt, FailureCause(error));
  }
}

template <typename T>
Result<T> errorFrom(std::exception_ptr error, const FailureMapper& onError) {
  // An exception thrown by onError itself is not caught: it fails the guarded call.
  return Result<T>::err(onError ? onError(error) : defaultFailure(error));
}

template <typename F>
struct BodyValue {
  using R = std::invoke_result_t<F&>;
  using type = R;
};
template <typename F>
  requires requires { typename std::invoke_result_t<F&>::promise_type; }
struct BodyValue<F> {
  using type = typename std::invoke_result_t<F&>::value_type;
};

}  // namespace velkira_detail

// Runs body (returning a T or a Task<T>) and turns whatever it throws, at once or
// after an await, into an Error: onError's Failure, else an UnknownFailure whose
// message is the thrown object's text form and whose cause is the thrown object.
template <typename F, typename T = typename velkira_detail::BodyValue<F>::type>
platform::Task<Result<T>> runGuarded(F body, FailureMapper onError = {}) {
  std::exception_ptr error;
  try {
    if constexpr (requires { typename std::invoke_result_t<F&>::promise_type; }) {
      if constexpr (std::is_void_v<T>) {
        co_await body();
        co_return Result<T>::ok();
      } else {
        co_return Result<T>::ok(co_await body());
      }
    } else {
      if constexpr (std::is_void_v<T>) {
        body();
        co_return Result<T>::ok();
      } else {
        co_return Result<T>::ok(body());
      }
    }
  } catch (...) {
    error = std::current_exception();
  }
  co_return velkira_detail::errorFrom<T>(error, onError);
}
