#pragma once
// One call on a method channel: the method's name and its argument (null when none).
#include <string>

#include "platform/channel/channel_value.h"

namespace platform {

struct MethodCall {
  std::string method;
  ChannelValue arguments;
};

}  // namespace platform
