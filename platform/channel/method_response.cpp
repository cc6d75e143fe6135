/*
 * Builds each kind of answer from the private default constructor, filling in just the fields that
 * kind uses.
 */
#include "platform/channel/method_response.h"

namespace platform {

MethodResponse MethodResponse::success(ChannelValue result) {
  MethodResponse r;
  r.kind_ = Kind::success;
  r.result_ = std::move(result);
  return r;
}

MethodResponse MethodResponse::error(std::string code, std::string message, ChannelValue details) {
  MethodResponse r;
  r.kind_ = Kind::error;
  r.errorCode_ = std::move(code);
  r.errorMessage_ = std::move(message);
  r.errorDetails_ = std::move(details);
  return r;
}

MethodResponse MethodResponse::notImplemented() {
  // The default kind is already notImplemented, with null values and empty strings.
  return MethodResponse();
}

}  // namespace platform
