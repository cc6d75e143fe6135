#pragma once
// The messenger between the program and the application library: named
// channels carrying bytes, with at most one handler per channel.
//
// - Every delivery is asynchronous: a message sent now reaches its handler in a
//   later iteration of the main loop, never inside send().
// - Handlers and reply callbacks always run on the main (UI) thread; send() and
//   a handler's reply may be called from any thread.
// - A message on a channel without a handler is answered with nothing
//   (nullopt), which the method channels read as "not implemented". So is a
//   message whose handler drops its reply without answering, and every message
//   still on its way when the messenger goes away.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/channel/channel_value.h"

namespace platform {

using BinaryReply = std::function<void(std::optional<ChannelBytes> reply)>;
using BinaryMessageHandler = std::function<void(ChannelBytes message, BinaryReply reply)>;

class BinaryMessenger : public std::enable_shared_from_this<BinaryMessenger> {
 public:
  static std::shared_ptr<BinaryMessenger> create();
  BinaryMessenger(const BinaryMessenger&) = delete;
  BinaryMessenger& operator=(const BinaryMessenger&) = delete;

  // onReply (may be empty) receives the answer on the main thread.
  void send(const std::string& channel, ChannelBytes message, BinaryReply onReply = {});

  // Main thread only. An empty handler removes the channel's handler.
  void setMessageHandler(const std::string& channel, BinaryMessageHandler handler);
  bool hasMessageHandler(const std::string& channel) const;

 private:
  BinaryMessenger() = default;
  void deliver(const std::string& channel, ChannelBytes message, BinaryReply onReply);

  std::map<std::string, std::shared_ptr<BinaryMessageHandler>> handlers_;
};

}  // namespace platform
