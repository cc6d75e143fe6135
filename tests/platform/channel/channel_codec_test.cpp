/*
 * Checks the two standard codecs by encoding and decoding again. The message codec turns a
 * ChannelValue into bytes and must keep its exact kind; the method codec wraps such values as
 * calls and as responses. Input that cannot be encoded throws ChannelCodecError, while malformed
 * method bytes come back as an empty optional or an error response.
 */
#include <gtest/gtest.h>

#include <limits>

#include "platform/channel/standard_message_codec.h"
#include "platform/channel/standard_method_codec.h"

using platform::ChannelBytes;
using platform::ChannelCodecError;
using platform::ChannelList;
using platform::ChannelMap;
using platform::ChannelValue;
using platform::MethodCall;
using platform::MethodResponse;
using platform::StandardMessageCodec;
using platform::StandardMethodCodec;

namespace {

// Uses the shared codec for both directions, so a test sees only what survives the bytes.
ChannelValue roundTrip(const ChannelValue& v) {
  const auto& codec = StandardMessageCodec::instance();
  return codec.decodeMessage(codec.encodeMessage(v));
}

}  // namespace

TEST(StandardMessageCodec, EveryKindComesBackAsItself) {
  // Takes in the edges of each kind: both int64 limits, empty text, empty bytes, empty containers,
  // and nulls nested in a list and a map.
  const ChannelValue cases[] = {
      ChannelValue(),
      true,
      false,
      0,
      1,
      std::numeric_limits<std::int64_t>::min(),
      std::numeric_limits<std::int64_t>::max(),
      1.0,
      -0.25,
      "",
      "1",
      "true",
      "ñandú, acción\nsegunda línea",
      ChannelBytes{0, 1, 255},
      ChannelBytes{},
      ChannelList{},
      ChannelList{true, 1, "1", 1.0, ChannelValue()},
      ChannelMap{},
      ChannelMap{{"a", 1}, {"b", ChannelMap{{"c", ChannelValue()}, {"d", ChannelList{"x"}}}}},
  };
  for (const auto& v : cases) {
    const auto back = roundTrip(v);
    // The kind is compared apart from the value, so a mismatch shows whether the type or the
    // content was lost.
    EXPECT_EQ(back.index(), v.index());
    EXPECT_TRUE(back == v);
  }
}

TEST(StandardMessageCodec, TellsABoolFromAnIntegerFromAString) {
  const auto b = roundTrip(true);
  const auto i = roundTrip(1);
  const auto s = roundTrip("true");
  EXPECT_TRUE(b.is<bool>());
  EXPECT_TRUE(i.is<std::int64_t>());
  EXPECT_TRUE(s.is<std::string>());
  // true and 1 must stay unequal; a handler that asks for is<bool>() would otherwise misread an
  // integer argument.
  EXPECT_FALSE(b == i);
  EXPECT_FALSE(roundTrip(0).is<bool>());
  EXPECT_FALSE(roundTrip(1.0).is<std::int64_t>());
}

TEST(StandardMessageCodec, RefusesTextThatCannotTravel) {
  const auto& codec = StandardMessageCodec::instance();
  // In UTF-8, 0xe9 opens a three-byte sequence, and here the text ends right after it.
  const std::string notUtf8 = "caf\xe9";
  // The length is given because a constructor from the bare literal would stop at the NUL and hold
  // just "a".
  const std::string withNul("a\0b", 3);
  const ChannelValue cases[] = {
      notUtf8,
      withNul,
      ChannelList{1, notUtf8},
      ChannelMap{{notUtf8, 1}},
      ChannelMap{{"ok", ChannelMap{{"x", withNul}}}},
  };
  // One bad string anywhere refuses the whole message, whether it is a list item, a map key or a
  // value two maps deep.
  for (const auto& v : cases) EXPECT_THROW(codec.encodeMessage(v), ChannelCodecError);
}

TEST(StandardMessageCodec, BytesThatAreNoValueAreAnErrorNotACrash) {
  const auto& codec = StandardMessageCodec::instance();
  // No bytes is not a null: a null ChannelValue has an encoding of its own and comes back above.
  EXPECT_THROW(codec.decodeMessage({}), ChannelCodecError);
  // Random bytes decode as some value or fail cleanly; they never crash.
  for (ChannelBytes junk :
       {ChannelBytes{0xff}, ChannelBytes{'x', 0, '(', 'z', ')'}, ChannelBytes(64, 0xab)}) {
    // Either outcome passes, but an exception of another type would escape and fail the test.
    try {
      (void)codec.decodeMessage(junk);
    } catch (const ChannelCodecError&) {
    }
  }
}

TEST(StandardMethodCodec, CallsAndAnswersRoundTrip) {
  StandardMethodCodec codec;
  const auto call = codec.decodeMethodCall(codec.encodeMethodCall({"setCloseToTray", true}));
  ASSERT_TRUE(call);
  EXPECT_EQ(call->method, "setCloseToTray");
  EXPECT_TRUE(call->arguments.is<bool>());

  // Empty braces give null arguments, and these come back as a null value inside a valid call.
  const auto noArgs = codec.decodeMethodCall(codec.encodeMethodCall({"showWindow", {}}));
  ASSERT_TRUE(noArgs);
  EXPECT_TRUE(noArgs->arguments.isNull());

  const auto success =
      codec.decodeResponse(codec.encodeResponse(MethodResponse::success("/tmp/a.wav")));
  ASSERT_TRUE(success.isSuccess());
  EXPECT_TRUE(success.result() == ChannelValue("/tmp/a.wav"));

  // A success holding null must stay distinct from an unimplemented method, which travels as no
  // bytes at all.
  const auto successNull = codec.decodeResponse(codec.encodeResponse(MethodResponse::success()));
  ASSERT_TRUE(successNull.isSuccess());
  EXPECT_TRUE(successNull.result().isNull());

  const auto error = codec.decodeResponse(codec.encodeResponse(
      MethodResponse::error("keyring-error", "bloqueado", ChannelMap{{"n", 2}})));
  ASSERT_TRUE(error.isError());
  EXPECT_EQ(error.errorCode(), "keyring-error");
  EXPECT_EQ(error.errorMessage(), "bloqueado");
  EXPECT_TRUE(error.errorDetails() == (ChannelValue(ChannelMap{{"n", 2}})));

  EXPECT_TRUE(codec.encodeResponse(MethodResponse::notImplemented()).empty());
  EXPECT_TRUE(codec.decodeResponse({}).isNotImplemented());
}

TEST(StandardMethodCodec, MalformedBytesAreRecognised) {
  StandardMethodCodec codec;
  // A call that cannot be read gives an empty optional instead of an exception.
  EXPECT_FALSE(codec.decodeMethodCall({}));
  // A success envelope is no call, and a bare value is no answer.
  EXPECT_FALSE(codec.decodeMethodCall(codec.encodeResponse(MethodResponse::success(1))));
  // These bytes are a valid message but lack the response envelope, so decoding yields an error
  // response and does not throw.
  const auto bare = codec.decodeResponse(StandardMessageCodec::instance().encodeMessage("hola"));
  ASSERT_TRUE(bare.isError());
  EXPECT_EQ(bare.errorCode(), "malformed-response");
  EXPECT_THROW(codec.encodeMethodCall({"caf\xe9", {}}), ChannelCodecError);
}
