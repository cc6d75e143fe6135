#include "platform/channel/binary_messenger.h"

#include <atomic>

#include "platform/async/main_context.h"

namespace platform {
namespace {

// The answer side of one message: answered once, from any thread; dropping
// every copy unanswered answers "nothing".
class PendingReply {
 public:
  explicit PendingReply(BinaryReply onReply) : onReply_(std::move(onReply)) {}
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;
  ~PendingReply() { answer(std::nullopt); }

  void answer(std::optional<ChannelBytes> reply) {
    if (answered_.exchange(true)) return;
    if (!onReply_) return;
    postToMain([cb = std::move(onReply_), r = std::move(reply)]() mutable { cb(std::move(r)); });
  }

 private:
  std::atomic<bool> answered_{false};
  BinaryReply onReply_;
};

}  // namespace

std::shared_ptr<BinaryMessenger> BinaryMessenger::create() {
  return std::shared_ptr<BinaryMessenger>(new BinaryMessenger());
}

void BinaryMessenger::send(const std::string& channel, ChannelBytes message, BinaryReply onReply) {
  auto pending = std::make_shared<PendingReply>(std::move(onReply));
  BinaryReply reply = [pending](std::optional<ChannelBytes> r) { pending->answer(std::move(r)); };
  postToMain([weak = weak_from_this(), channel, message = std::move(message),
              reply = std::move(reply)]() mutable {
    // A messenger that is gone answers nothing: reply is dropped here.
    if (auto self = weak.lock()) self->deliver(channel, std::move(message), std::move(reply));
  });
}

void BinaryMessenger::deliver(const std::string& channel, ChannelBytes message, BinaryReply reply) {
  auto it = handlers_.find(channel);
  if (it == handlers_.end()) return;  // reply dropped: "nothing"
  // Keep the handler alive while it runs, even if it replaces itself.
  auto handler = it->second;
  (*handler)(std::move(message), std::move(reply));
}

void BinaryMessenger::setMessageHandler(const std::string& channel, BinaryMessageHandler handler) {
  if (handler) {
    handlers_[channel] = std::make_shared<BinaryMessageHandler>(std::move(handler));
  } else {
    handlers_.erase(channel);
  }
}

bool BinaryMessenger::hasMessageHandler(const std::string& channel) const {
  return handlers_.count(channel) != 0;
}

}  // namespace platform
