#pragma once
// The standard method codec over GVariant serialisation:
//   call      "(sv)"                      method name, argument
//   success   "v" holding "(v)"           the result
//   error     "v" holding "(ssv)"         code, message, details
//   not implemented: no bytes at all
#include <memory>

#include "platform/channel/method_codec.h"

namespace platform {

class StandardMethodCodec final : public MethodCodec {
 public:
  static std::shared_ptr<const StandardMethodCodec> create();

  ChannelBytes encodeMethodCall(const MethodCall& call) const override;
  std::optional<MethodCall> decodeMethodCall(const ChannelBytes& bytes) const override;
  ChannelBytes encodeResponse(const MethodResponse& response) const override;
  MethodResponse decodeResponse(const ChannelBytes& bytes) const override;
};

}  // namespace platform
