#include "tavrin_linphone/src/bindings.h"

#include <dlfcn.h>

#include "tavrin_linphone/src/c_string.h"
#include "tavrin_linphone/src/missing_function_error.h"

namespace tavrin {

namespace {

void* find(LibraryHandle library, const char* name) {
  dlerror();
  return dlsym(library, name);
}

template <typename F>
F required(LibraryHandle library, const char* name, const char* libraryName) {
  void* address = find(library, name);
  if (!address) throw MissingFunctionError(name, libraryName);
  return reinterpret_cast<F>(address);
}

template <typename F>
F optional(LibraryHandle library, const char* name) {
  return reinterpret_cast<F>(find(library, name));
}

}  // namespace

LinphoneBindings::LinphoneBindings(LibraryHandle linphone, LibraryHandle bctoolbox) {
  LibraryHandle bctbxLibrary = bctoolbox ? bctoolbox : linphone;
  const char* bctbxName = bctoolbox ? "bctoolbox" : "liblinphone";

#define TAVRIN_LP_CALL(name) name = required<decltype(&::name)>(linphone, #name, "liblinphone");
#define TAVRIN_LP_BCTBX(name) name = required<decltype(&::name)>(bctbxLibrary, #name, bctbxName);
#define TAVRIN_LP_RELEASE(name) \
  name = required<bctbx_list_free_func>(linphone, #name, "liblinphone");
#define TAVRIN_LP_CHECK(name) (void)required<void*>(linphone, #name, "liblinphone");
#define TAVRIN_LP_CHECK_OR(name, older) \
  if (!find(linphone, #name) && !find(linphone, #older)) \
    throw MissingFunctionError(#name, "liblinphone");
#define TAVRIN_LP_OPTIONAL(name, result, params) name = optional<result(*) params>(linphone, #name);
#define TAVRIN_LP_INTERNAL(name, symbol, result, params)
#include "tavrin_linphone/src/linphone_functions.inc"
#undef TAVRIN_LP_CALL
#undef TAVRIN_LP_BCTBX
#undef TAVRIN_LP_RELEASE
#undef TAVRIN_LP_CHECK
#undef TAVRIN_LP_CHECK_OR
#undef TAVRIN_LP_OPTIONAL
#undef TAVRIN_LP_INTERNAL

  // The internals only on the build they were proven on (bindings.h): the
  // version is the library's own static text.
  if (!internalsProvenOn(readCString(linphone_core_get_version()))) return;
#define TAVRIN_LP_CALL(name)
#define TAVRIN_LP_BCTBX(name)
#define TAVRIN_LP_RELEASE(name)
#define TAVRIN_LP_CHECK(name)
#define TAVRIN_LP_CHECK_OR(name, older)
#define TAVRIN_LP_OPTIONAL(name, result, params)
#define TAVRIN_LP_INTERNAL(name, symbol, result, params) \
  name = optional<result(*) params>(linphone, symbol);
#include "tavrin_linphone/src/linphone_functions.inc"
#undef TAVRIN_LP_CALL
#undef TAVRIN_LP_BCTBX
#undef TAVRIN_LP_RELEASE
#undef TAVRIN_LP_CHECK
#undef TAVRIN_LP_CHECK_OR
#undef TAVRIN_LP_OPTIONAL
#undef TAVRIN_LP_INTERNAL
}

bool internalsProvenOn(const std::optional<std::string>& version) {
  if (!version) return false;
  for (std::string_view proven : kInternalsProvenVersions) {
    if (*version == proven) return true;
  }
  return false;
}

std::optional<std::string> LinphoneBindings::takeString(char* text) const {
  if (!text) return std::nullopt;
  std::optional<std::string> value = readCString(text);
  bctbx_free(text);
  return value;
}

}  // namespace tavrin
