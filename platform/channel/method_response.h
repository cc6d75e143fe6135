#pragma once
// The answer to a method call: success with an optional value, an error with a
// code, a message and optional details, or "not implemented" (also what a call
// gets when nothing on the other side handles the channel or the method).
#include <string>

#include "platform/channel/channel_value.h"

namespace platform {

class MethodResponse {
 public:
  enum class Kind { success, error, notImplemented };

  static MethodResponse success(ChannelValue result = {});
  static MethodResponse error(std::string code, std::string message = {},
                              ChannelValue details = {});
  static MethodResponse notImplemented();

  Kind kind() const { return kind_; }
  bool isSuccess() const { return kind_ == Kind::success; }
  bool isError() const { return kind_ == Kind::error; }
  bool isNotImplemented() const { return kind_ == Kind::notImplemented; }

  // The value of a success (null otherwise).
  const ChannelValue& result() const { return result_; }
  // The parts of an error (empty otherwise).
  const std::string& errorCode() const { return errorCode_; }
  const std::string& errorMessage() const { return errorMessage_; }
  const ChannelValue& errorDetails() const { return errorDetails_; }

 private:
  MethodResponse() = default;
  Kind kind_ = Kind::notImplemented;
  ChannelValue result_;
  std::string errorCode_;
  std::string errorMessage_;
  ChannelValue errorDetails_;
};

}  // namespace platform
