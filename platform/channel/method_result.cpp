/*
 * Sends one encoded answer per call: the public methods and the destructor all go through respond,
 * which uses up reply_, so a filled reply_ means the answer is still owed.
 */
#include "platform/channel/method_result.h"

#include "platform/channel/standard_message_codec.h"
#include "platform/core/debug.h"

namespace platform {

MethodResult::MethodResult(std::shared_ptr<const MethodCodec> codec, BinaryReply reply)
    : codec_(std::move(codec)), reply_(std::move(reply)) {}

MethodResult::~MethodResult() {
  if (reply_) respond(MethodResponse::notImplemented());
}

void MethodResult::success(ChannelValue result) {
  respond(MethodResponse::success(std::move(result)));
}

void MethodResult::error(const std::string& code, const std::string& message,
                         ChannelValue details) {
  respond(MethodResponse::error(code, message, std::move(details)));
}

void MethodResult::notImplemented() {
  respond(MethodResponse::notImplemented());
}

void MethodResult::respond(const MethodResponse& response) {
  if (!reply_) return;  // already answered
  auto reply = std::move(reply_);
  // A moved-from std::function is not guaranteed to be empty; without this reset answered() could
  // stay false and the destructor could answer again.
  reply_ = nullptr;
  ChannelBytes bytes;
  try {
    bytes = codec_->encodeResponse(response);
  } catch (const ChannelCodecError& e) {
    // The handler's value cannot travel; the caller learns it as an error
    // instead of waiting for ever.
    reportUnhandledError(std::string("Respuesta de canal no codificable: ") + e.what());
    // This replacement holds just strings, so the value that failed to encode is left out.
    bytes = codec_->encodeResponse(MethodResponse::error("unencodable-response", e.what()));
  }
  reply(std::move(bytes));
}

}  // namespace platform
