/*
 * Turns a ChannelValue into bytes and back by way of a GVariant tree. Encoding runs build()
 * recursively, wraps the result in an outer "v" and copies out its serialised form; decoding loads
 * the bytes as a "v" and lets fromVariant() walk down by type. Nothing is kept between calls, so
 * the single shared instance holds no state. Ownership follows GLib: build() returns a floating
 * reference that the caller must sink or hand to a container, while fromVariant() only borrows its
 * argument.
 */
#include "platform/channel/standard_message_codec.h"

#include <glib.h>

#include <cstring>
#include <limits>
#include <memory>

#include "platform/channel/variant_ptr.h"

namespace platform {
namespace {

// The explicit NUL test comes first because g_variant_new_string() takes a C string and would cut
// "a\0b" down to "a". GVariant strings must also be valid UTF-8, hence the second test. An empty
// string passes both.
void checkText(const std::string& s, const char* what) {
  if (s.find('\0') != std::string::npos) {
    throw ChannelCodecError(std::string(what) + " con un carácter NUL no se puede enviar");
  }
  if (!g_utf8_validate(s.data(), static_cast<gssize>(s.size()), nullptr)) {
    throw ChannelCodecError(std::string(what) + " que no es UTF-8 no se puede enviar");
  }
}

// Builds the children first so that a bad string deep inside leaves no
// half-built GVariant behind.
GVariant* build(const ChannelValue& value) {
  // Null travels as the empty tuple "()", which leaves the empty list, an "av" without children,
  // distinct from it.
  if (value.isNull()) return g_variant_new_tuple(nullptr, 0);
  if (const auto* b = value.getIf<bool>()) return g_variant_new_boolean(*b);
  if (const auto* i = value.getIf<std::int64_t>()) return g_variant_new_int64(*i);
  if (const auto* d = value.getIf<double>()) return g_variant_new_double(*d);
  if (const auto* s = value.getIf<std::string>()) {
    checkText(*s, "Un texto");
    return g_variant_new_string(s->c_str());
  }
  if (const auto* bytes = value.getIf<ChannelBytes>()) {
    // The final 1 is the element size in bytes. The data is copied, so the GVariant does not
    // depend on the ChannelBytes afterwards.
    return g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, bytes->data(), bytes->size(), 1);
  }
  if (const auto* list = value.getIf<ChannelList>()) {
    std::vector<VariantPtr> children;
    // Sinking turns the floating reference into one that VariantPtr owns. If a later item throws,
    // the children already built are released as the vector unwinds; the builder has not been
    // started yet.
    for (const auto& item : *list) children.emplace_back(g_variant_ref_sink(build(item)));
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("av"));
    // The "v" format boxes the child and takes its own reference, so the one in children can still
    // be released at the end of the scope.
    for (auto& child : children) g_variant_builder_add(&builder, "v", child.get());
    return g_variant_builder_end(&builder);
  }
  // The remaining alternative. A new kind of ChannelValue needs a branch above, or std::get would
  // throw std::bad_variant_access here.
  const auto& map = std::get<ChannelMap>(value);
  // The keys are pointers into the caller's map, which outlives this function, so they need no
  // copy.
  std::vector<std::pair<const std::string*, VariantPtr>> members;
  for (const auto& [key, item] : map) {
    checkText(key, "Una clave");
    members.emplace_back(&key, VariantPtr(g_variant_ref_sink(build(item))));
  }
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE("a{sv}"));
  for (auto& [key, child] : members)
    g_variant_builder_add(&builder, "{sv}", key->c_str(), child.get());
  return g_variant_builder_end(&builder);
}

}  // namespace

const StandardMessageCodec& StandardMessageCodec::instance() {
  static const StandardMessageCodec codec;
  return codec;
}

GVariant* StandardMessageCodec::toVariant(const ChannelValue& value) {
  return build(value);
}

// Accepts more types than build() produces: narrower integers all widen to int64, so their
// original width is lost on a round trip. The exact types must be tested before the general shapes
// below, since "()" is also a tuple and "ay" is also an array. The caller keeps its reference to
// v.
ChannelValue StandardMessageCodec::fromVariant(GVariant* v) {
  const GVariantType* type = g_variant_get_type(v);
  if (g_variant_type_equal(type, G_VARIANT_TYPE_UNIT)) return {};
  if (g_variant_type_equal(type, G_VARIANT_TYPE_BOOLEAN))
    return ChannelValue(g_variant_get_boolean(v) != FALSE);
  if (g_variant_type_equal(type, G_VARIANT_TYPE_INT64))
    return ChannelValue(std::int64_t{g_variant_get_int64(v)});
  if (g_variant_type_equal(type, G_VARIANT_TYPE_INT32))
    return ChannelValue(std::int64_t{g_variant_get_int32(v)});
  if (g_variant_type_equal(type, G_VARIANT_TYPE_UINT32))
    return ChannelValue(std::int64_t{g_variant_get_uint32(v)});
  if (g_variant_type_equal(type, G_VARIANT_TYPE_INT16))
    return ChannelValue(std::int64_t{g_variant_get_int16(v)});
  if (g_variant_type_equal(type, G_VARIANT_TYPE_UINT16))
    return ChannelValue(std::int64_t{g_variant_get_uint16(v)});
  if (g_variant_type_equal(type, G_VARIANT_TYPE_BYTE))
    return ChannelValue(std::int64_t{g_variant_get_byte(v)});
  if (g_variant_type_equal(type, G_VARIANT_TYPE_UINT64)) {
    const guint64 u = g_variant_get_uint64(v);
    // The largest accepted value is 9223372036854775807; one more would not fit in int64, so it is
    // refused instead of wrapping to a negative number.
    if (u > static_cast<guint64>(std::numeric_limits<std::int64_t>::max())) {
      throw ChannelCodecError("Un entero sin signo demasiado grande");
    }
    return ChannelValue(static_cast<std::int64_t>(u));
  }
  if (g_variant_type_equal(type, G_VARIANT_TYPE_DOUBLE))
    return ChannelValue(g_variant_get_double(v));
  if (g_variant_type_equal(type, G_VARIANT_TYPE_STRING) ||
      g_variant_type_equal(type, G_VARIANT_TYPE_OBJECT_PATH) ||
      g_variant_type_equal(type, G_VARIANT_TYPE_SIGNATURE)) {
    gsize length = 0;
    const gchar* s = g_variant_get_string(v, &length);
    return ChannelValue(std::string(s, length));
  }
  if (g_variant_type_equal(type, G_VARIANT_TYPE_BYTESTRING)) {
    gsize n = 0;
    // The pointer belongs to v, so the bytes are copied out. An empty array gives n = 0 and an
    // empty ChannelBytes.
    const auto* data = static_cast<const std::uint8_t*>(g_variant_get_fixed_array(v, &n, 1));
    return ChannelValue(ChannelBytes(data, data + n));
  }
  if (g_variant_type_equal(type, G_VARIANT_TYPE_VARIANT)) {
    // g_variant_get_variant() returns a new reference that must be released. The recursion removes
    // every layer of boxing, so a 5 inside two "v"s comes out as plain 5; this is also how the
    // elements of "av" and "a{sv}" are unwrapped.
    VariantPtr inner(g_variant_get_variant(v));
    return fromVariant(inner.get());
  }
  // Dictionaries are arrays too, so they must be caught before the list branch, which would turn
  // them into lists of pairs. Only string keys fit a ChannelMap, and the check is made on the
  // type, so an empty map with other keys is refused as well.
  if (g_variant_type_is_array(type) && g_variant_type_is_dict_entry(g_variant_type_element(type))) {
    if (!g_variant_type_equal(g_variant_type_key(g_variant_type_element(type)),
                              G_VARIANT_TYPE_STRING)) {
      throw ChannelCodecError("Un mapa cuyas claves no son textos");
    }
    ChannelMap map;
    const gsize n = g_variant_n_children(v);
    for (gsize i = 0; i < n; ++i) {
      VariantPtr entry(g_variant_get_child_value(v, i));
      VariantPtr key(g_variant_get_child_value(entry.get(), 0));
      VariantPtr item(g_variant_get_child_value(entry.get(), 1));
      // When a key appears twice the later entry wins: "a" = 1 followed by "a" = 2 gives 2.
      map.insert_or_assign(g_variant_get_string(key.get(), nullptr), fromVariant(item.get()));
    }
    return ChannelValue(std::move(map));
  }
  // Other arrays and tuples become lists, so "as" gives a list of texts and "(si)" a list of two
  // values.
  if (g_variant_type_is_array(type) || g_variant_type_is_tuple(type)) {
    ChannelList list;
    const gsize n = g_variant_n_children(v);
    list.reserve(n);
    for (gsize i = 0; i < n; ++i) {
      VariantPtr item(g_variant_get_child_value(v, i));
      list.push_back(fromVariant(item.get()));
    }
    return ChannelValue(std::move(list));
  }
  throw ChannelCodecError(std::string("Un valor de tipo no admitido: ") +
                          g_variant_get_type_string(v));
}

ChannelBytes StandardMessageCodec::encodeMessage(const ChannelValue& value) const {
  // The outer "v" stores the type string beside the value, which lets decodeMessage() read it
  // without being told the type. An int64 takes 10 bytes: 8 for the number, a zero separator and
  // "x".
  VariantPtr boxed(g_variant_ref_sink(g_variant_new_variant(build(value))));
  const gsize size = g_variant_get_size(boxed.get());
  ChannelBytes out(size);
  if (size) g_variant_store(boxed.get(), out.data());
  return out;
}

ChannelValue StandardMessageCodec::decodeMessage(const ChannelBytes& bytes) const {
  // encodeMessage() gives at least a few bytes even for null, so empty input cannot be one of its
  // messages.
  if (bytes.empty()) throw ChannelCodecError("Un mensaje vacío no contiene ningún valor");
  // g_bytes_new() copies the input and the GVariant takes its own reference to the copy, so data
  // can be released right after. FALSE tells GVariant that the bytes may not be in normal form; it
  // then checks them while reading.
  GBytes* data = g_bytes_new(bytes.data(), bytes.size());
  VariantPtr boxed(
      g_variant_ref_sink(g_variant_new_from_bytes(G_VARIANT_TYPE_VARIANT, data, FALSE)));
  g_bytes_unref(data);
  return fromVariant(boxed.get());
}

}  // namespace platform
