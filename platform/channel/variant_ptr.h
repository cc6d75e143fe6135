#pragma once
// A GVariant reference owned by a unique_ptr: the codecs' values that are
// theirs to release.
#include <glib.h>

#include <memory>

namespace platform {

struct VariantUnref {
  void operator()(GVariant* v) const { g_variant_unref(v); }
};
using VariantPtr = std::unique_ptr<GVariant, VariantUnref>;

}  // namespace platform
