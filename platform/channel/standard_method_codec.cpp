/*
 * Packs method calls and their responses into GVariant envelopes and unpacks them again, leaving
 * the arguments, results and error details to StandardMessageCodec. Encoding throws
 * ChannelCodecError for text that cannot be sent; decoding catches it and reports the failure in
 * its return value. Calls are read with a fixed type, whereas responses carry their type so that
 * the reader can tell success from error. No state is kept between calls.
 */
#include "platform/channel/standard_method_codec.h"

#include <glib.h>

#include <memory>

#include "platform/channel/standard_message_codec.h"
#include "platform/channel/variant_ptr.h"

namespace platform {
namespace {

// Takes over the floating reference, and with it any children the envelope has adopted, and frees
// the whole tree once its bytes are copied out.
ChannelBytes store(GVariant* floating) {
  VariantPtr v(g_variant_ref_sink(floating));
  ChannelBytes out(g_variant_get_size(v.get()));
  if (!out.empty()) g_variant_store(v.get(), out.data());
  return out;
}

// The bytes are interpreted as the given type, which must therefore match what the sender stored.
// The result holds its own reference to the copied data and is owned by the caller.
VariantPtr load(const GVariantType* type, const ChannelBytes& bytes) {
  GBytes* data = g_bytes_new(bytes.data(), bytes.size());
  VariantPtr v(g_variant_ref_sink(g_variant_new_from_bytes(type, data, FALSE)));
  g_bytes_unref(data);
  return v;
}

void checkName(const std::string& s, const char* what) {
  if (s.find('\0') != std::string::npos ||
      !g_utf8_validate(s.data(), static_cast<gssize>(s.size()), nullptr)) {
    throw ChannelCodecError(std::string(what) + " debe ser texto UTF-8 sin NUL");
  }
}

}  // namespace

std::shared_ptr<const StandardMethodCodec> StandardMethodCodec::create() {
  return std::make_shared<const StandardMethodCodec>();
}

ChannelBytes StandardMethodCodec::encodeMethodCall(const MethodCall& call) const {
  // Checked before any GVariant exists, so a bad name leaves nothing to release.
  checkName(call.method, "El nombre del método");
  // This can throw too, so it runs before the name's GVariant is created. The tuple below then
  // sinks both floating children.
  GVariant* args = StandardMessageCodec::toVariant(call.arguments);
  GVariant* children[] = {g_variant_new_string(call.method.c_str()), g_variant_new_variant(args)};
  return store(g_variant_new_tuple(children, 2));
}

std::optional<MethodCall> StandardMethodCodec::decodeMethodCall(const ChannelBytes& bytes) const {
  if (bytes.empty()) return std::nullopt;
  try {
    // "(sv)" has to be given here because the stored call does not include its own type string.
    auto v = load(G_VARIANT_TYPE("(sv)"), bytes);
    VariantPtr name(g_variant_get_child_value(v.get(), 0));
    VariantPtr args(g_variant_get_child_value(v.get(), 1));
    MethodCall call;
    call.method = g_variant_get_string(name.get(), nullptr);
    call.arguments = StandardMessageCodec::fromVariant(args.get());
    // A call without a name cannot be dispatched. GVariant also yields an empty string for a name
    // it cannot read, so damaged bytes can end here without an exception.
    if (call.method.empty()) return std::nullopt;
    return call;
  } catch (const ChannelCodecError&) {
    return std::nullopt;
  }
}

ChannelBytes StandardMethodCodec::encodeResponse(const MethodResponse& response) const {
  switch (response.kind()) {
    case MethodResponse::Kind::notImplemented:
      return {};
    case MethodResponse::Kind::success: {
      // The result is boxed so that the tuple is "(v)" whatever the value is. Unboxed, an int64
      // would make it "(x)", which decodeResponse() does not recognise.
      GVariant* result = g_variant_new_variant(StandardMessageCodec::toVariant(response.result()));
      return store(g_variant_new_variant(g_variant_new_tuple(&result, 1)));
    }
    case MethodResponse::Kind::error: {
      // Both texts are checked, and the details converted, before the strings are allocated, so a
      // throw leaves no floating GVariant behind.
      checkName(response.errorCode(), "El código de error");
      checkName(response.errorMessage(), "El mensaje de error");
      GVariant* details = StandardMessageCodec::toVariant(response.errorDetails());
      GVariant* children[] = {g_variant_new_string(response.errorCode().c_str()),
                              g_variant_new_string(response.errorMessage().c_str()),
                              g_variant_new_variant(details)};
      return store(g_variant_new_variant(g_variant_new_tuple(children, 3)));
    }
  }
  // Reached only for a kind outside the cases above; the empty bytes read back as not implemented.
  return {};
}

MethodResponse StandardMethodCodec::decodeResponse(const ChannelBytes& bytes) const {
  if (bytes.empty()) return MethodResponse::notImplemented();
  try {
    auto boxed = load(G_VARIANT_TYPE_VARIANT, bytes);
    VariantPtr inner(g_variant_get_variant(boxed.get()));
    // The tuple's shape alone separates the outcomes: one boxed value is a success, two strings
    // and a boxed value an error.
    if (g_variant_is_of_type(inner.get(), G_VARIANT_TYPE("(v)"))) {
      VariantPtr result(g_variant_get_child_value(inner.get(), 0));
      return MethodResponse::success(StandardMessageCodec::fromVariant(result.get()));
    }
    if (g_variant_is_of_type(inner.get(), G_VARIANT_TYPE("(ssv)"))) {
      VariantPtr code(g_variant_get_child_value(inner.get(), 0));
      VariantPtr message(g_variant_get_child_value(inner.get(), 1));
      VariantPtr details(g_variant_get_child_value(inner.get(), 2));
      return MethodResponse::error(g_variant_get_string(code.get(), nullptr),
                                   g_variant_get_string(message.get(), nullptr),
                                   StandardMessageCodec::fromVariant(details.get()));
    }
  } catch (const ChannelCodecError&) {
  }
  // Both an unknown shape and a value that failed to decode end here, so the caller receives an
  // ordinary error response and no exception.
  return MethodResponse::error("malformed-response", "La respuesta del canal no se pudo leer");
}

}  // namespace platform
