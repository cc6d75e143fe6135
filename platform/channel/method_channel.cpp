/*
 * Carries method calls over a BinaryMessenger as bytes: invokeMethod encodes a call and completes
 * a task from the decoded reply, while the installed handler decodes incoming calls and answers
 * through a MethodResult. The messenger is held weakly, so once it is gone, calls finish as not
 * implemented and installing a handler does nothing.
 */
#include "platform/channel/method_channel.h"

#include "platform/channel/standard_message_codec.h"
#include "platform/channel/standard_method_codec.h"
#include "platform/core/debug.h"

namespace platform {

MethodChannel::MethodChannel(const std::shared_ptr<BinaryMessenger>& messenger, std::string name,
                             std::shared_ptr<const MethodCodec> codec)
    : messenger_(messenger),
      name_(std::move(name)),
      codec_(codec ? std::move(codec) : StandardMethodCodec::create()) {}

MethodChannel::~MethodChannel() {
  // A channel used just for calling must not remove a handler that another channel installed under
  // the same name.
  if (!ownsHandler_) return;
  if (auto m = messenger_.lock()) m->setMessageHandler(name_, {});
}

void MethodChannel::setMethodCallHandler(MethodCallHandler handler) {
  auto m = messenger_.lock();
  if (!m) return;
  if (!handler) {
    m->setMessageHandler(name_, {});
    ownsHandler_ = false;
    return;
  }
  ownsHandler_ = true;
  // Captures copies rather than this, so a call still running when the channel is destroyed keeps
  // its codec and name.
  m->setMessageHandler(name_, [codec = codec_, name = name_, handler = std::move(handler)](
                                  ChannelBytes message, BinaryReply reply) {
    // Built before decoding, so the early return below still sends an answer from its destructor.
    MethodResult result(codec, std::move(reply));
    auto call = codec->decodeMethodCall(message);
    if (!call) {
      debugPrint("[Canal " + name + "] llamada ilegible: se responde como no implementada");
      return;  // result answers "not implemented" as it goes
    }
    handler(*call, std::move(result));
  });
}

Task<MethodResponse> MethodChannel::invokeMethod(const std::string& method,
                                                 ChannelValue arguments) const {
  ChannelBytes bytes;
  try {
    bytes = codec_->encodeMethodCall(MethodCall{method, std::move(arguments)});
  } catch (...) {
    // An encoding failure surfaces where the task is awaited, not as a throw from this call.
    return Task<MethodResponse>::failed(std::current_exception());
  }
  Completer<MethodResponse> done;
  auto task = done.task();
  auto m = messenger_.lock();
  if (!m) {
    done.complete(MethodResponse::notImplemented());
    return task;
  }
  m->send(name_, std::move(bytes),
          [done, codec = codec_](std::optional<ChannelBytes> reply) mutable {
            done.complete(reply ? codec->decodeResponse(*reply) : MethodResponse::notImplemented());
          });
  return task;
}

}  // namespace platform
