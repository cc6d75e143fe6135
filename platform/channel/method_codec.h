#pragma once
// Turns method calls and their answers into bytes for the messenger and back.
#include <optional>

#include "platform/channel/method_call.h"
#include "platform/channel/method_response.h"

namespace platform {

class MethodCodec {
 public:
  virtual ~MethodCodec() = default;

  // Throws ChannelCodecError for a call that cannot be encoded.
  virtual ChannelBytes encodeMethodCall(const MethodCall& call) const = 0;
  // nullopt for bytes that are not a method call.
  virtual std::optional<MethodCall> decodeMethodCall(const ChannelBytes& bytes) const = 0;

  // The bytes of an answer. Throws ChannelCodecError for a value that cannot be encoded.
  virtual ChannelBytes encodeResponse(const MethodResponse& response) const = 0;
  // Bytes that are no answer decode as an error with the code "malformed-response".
  virtual MethodResponse decodeResponse(const ChannelBytes& bytes) const = 0;
};

}  // namespace platform
