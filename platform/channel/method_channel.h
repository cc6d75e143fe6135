#pragma once
// A named channel of method calls over a messenger with a method codec.
//
// The handler side installs a handler (one per channel name on a messenger; a
// channel object removes the handler it installed when it is destroyed). The
// calling side awaits invokeMethod, whose task always finishes: with the
// handler's answer, or "not implemented" when nothing handles the call.
#include <functional>
#include <memory>
#include <string>

#include "platform/async/task.h"
#include "platform/channel/binary_messenger.h"
#include "platform/channel/method_call.h"
#include "platform/channel/method_codec.h"
#include "platform/channel/method_result.h"

namespace platform {

using MethodCallHandler = std::function<void(const MethodCall& call, MethodResult result)>;

class MethodChannel {
 public:
  MethodChannel(const std::shared_ptr<BinaryMessenger>& messenger, std::string name,
                std::shared_ptr<const MethodCodec> codec = nullptr);
  MethodChannel(const MethodChannel&) = delete;
  MethodChannel& operator=(const MethodChannel&) = delete;
  ~MethodChannel();

  const std::string& name() const { return name_; }

  // Main thread. An empty handler removes it. A call the codec cannot decode
  // is answered "not implemented".
  void setMethodCallHandler(MethodCallHandler handler);

  // Sends the call; the task finishes on the main thread with the answer. A
  // call whose arguments cannot be encoded fails at once with ChannelCodecError.
  Task<MethodResponse> invokeMethod(const std::string& method, ChannelValue arguments = {}) const;

 private:
  std::weak_ptr<BinaryMessenger> messenger_;
  std::string name_;
  std::shared_ptr<const MethodCodec> codec_;
  bool ownsHandler_ = false;
};

}  // namespace platform
