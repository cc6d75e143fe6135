#pragma once
// Encodes one ChannelValue as bytes and back, using GVariant serialisation:
// the value is stored as a GVariant "v", so the bytes carry their own type
// (b, x, d, s, ay, av, a{sv}, and () for null).
#include <stdexcept>

#include "platform/channel/channel_value.h"

typedef struct _GVariant GVariant;

namespace platform {

// Raised for a value that cannot be sent (a string that is not UTF-8 or holds
// a NUL) or bytes that do not decode into a value.
class ChannelCodecError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class StandardMessageCodec {
 public:
  static const StandardMessageCodec& instance();

  ChannelBytes encodeMessage(const ChannelValue& value) const;
  ChannelValue decodeMessage(const ChannelBytes& bytes) const;

  // The GVariant form of a value (a new floating reference) and back; the
  // method codec builds its envelopes from these.
  static GVariant* toVariant(const ChannelValue& value);
  static ChannelValue fromVariant(GVariant* variant);
};

}  // namespace platform
