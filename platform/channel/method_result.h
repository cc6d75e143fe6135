#pragma once
// The answer a method-call handler owes: success, error or not implemented,
// exactly once. Movable; may be kept and answered later, from any thread.
// Dropped unanswered, the call is answered "not implemented".
#include <memory>
#include <string>

#include "platform/channel/binary_messenger.h"
#include "platform/channel/method_codec.h"

namespace platform {

class MethodResult {
 public:
  MethodResult(std::shared_ptr<const MethodCodec> codec, BinaryReply reply);
  MethodResult(MethodResult&&) noexcept = default;
  MethodResult& operator=(MethodResult&&) noexcept = default;
  MethodResult(const MethodResult&) = delete;
  MethodResult& operator=(const MethodResult&) = delete;
  ~MethodResult();

  void success(ChannelValue result = {});
  void error(const std::string& code, const std::string& message = {}, ChannelValue details = {});
  void notImplemented();
  void respond(const MethodResponse& response);

  bool answered() const { return !reply_; }

 private:
  std::shared_ptr<const MethodCodec> codec_;
  BinaryReply reply_;
};

}  // namespace platform
