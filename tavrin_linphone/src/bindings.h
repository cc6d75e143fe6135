#pragma once
// LinphoneBindings: every library function the engine calls, looked up once by
// name and typed from the Debian headers. Members carry the C names, so engine
// code reads like the C API: lp.linphone_core_iterate(core).
//
//   - required entries are never null (the constructor fails first);
//   - the optional ones (functions newer than liblinphone 5.1, and internals
//     liblinphone 5.1 exports without declaring them) are null when the
//     library lacks them, and the engine then takes the way noted in
//     linphone_functions.inc;
//   - the internals are looked up only when the library's own version
//     (linphone_core_get_version) is one they were proven on, and are null
//     on any other;
//   - linphone_payload_type_unref and linphone_audio_device_unref are kept as
//     bctbx_list_free_func, the release function bctbx_list_free_with_data takes.
//
// Immutable once built; the engine keeps it from its first successful core
// creation to its end.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "tavrin_linphone/src/library_loader.h"
#include "tavrin_linphone/src/linphone_api.h"

namespace tavrin {

// The library builds the internals (TAVRIN_LP_INTERNAL) were proven on, by
// the version linphone_core_get_version reports: Debian 12's liblinphone10,
// whose symbols and types the entries were read from and whose ownership of
// the objects passed (the address the operation clones) the sip tests check.
// Another build, a 5.1 one included, may name, lay out or own those objects
// otherwise, and a wrong guess frees memory still in use: its internals stay
// unbound and the engine takes the way it takes without them.
inline constexpr std::array<std::string_view, 1> kInternalsProvenVersions{"5.1.65"};

// Whether a reported version (none when the library gave none) is one of those.
bool internalsProvenOn(const std::optional<std::string>& version);

class LinphoneBindings {
 public:
  // bctoolbox may be null: its functions (bctbx_list_free_with_data,
  // bctbx_free and those of the log handlers) are then looked up in
  // liblinphone. Looks the functions up in their fixed order and throws
  // MissingFunctionError at the first required one that is missing; nothing
  // after it is looked up. Then reads the library's version, which decides
  // whether the internals are looked up at all.
  LinphoneBindings(LibraryHandle linphone, LibraryHandle bctoolbox);

#define TAVRIN_LP_CALL(name) decltype(&::name) name = nullptr;
#define TAVRIN_LP_BCTBX(name) decltype(&::name) name = nullptr;
#define TAVRIN_LP_RELEASE(name) bctbx_list_free_func name = nullptr;
#define TAVRIN_LP_CHECK(name)
#define TAVRIN_LP_CHECK_OR(name, older)
#define TAVRIN_LP_OPTIONAL(name, result, params) result(*name) params = nullptr;
#define TAVRIN_LP_INTERNAL(name, symbol, result, params) result(*name) params = nullptr;
#include "tavrin_linphone/src/linphone_functions.inc"
#undef TAVRIN_LP_CALL
#undef TAVRIN_LP_BCTBX
#undef TAVRIN_LP_RELEASE
#undef TAVRIN_LP_CHECK
#undef TAVRIN_LP_CHECK_OR
#undef TAVRIN_LP_OPTIONAL
#undef TAVRIN_LP_INTERNAL

  // Reads a string the library hands over to the caller (readCString) and frees
  // it with bctbx_free. Null gives nothing.
  std::optional<std::string> takeString(char* text) const;
};

// How many functions must be present, and how many may be missing.
inline constexpr int kRequiredLinphoneFunctions = 0
#define TAVRIN_LP_CALL(name) +1
#define TAVRIN_LP_BCTBX(name) +1
#define TAVRIN_LP_RELEASE(name) +1
#define TAVRIN_LP_CHECK(name) +1
#define TAVRIN_LP_CHECK_OR(name, older) +1
#define TAVRIN_LP_OPTIONAL(name, result, params)
#define TAVRIN_LP_INTERNAL(name, symbol, result, params)
#include "tavrin_linphone/src/linphone_functions.inc"
#undef TAVRIN_LP_CALL
#undef TAVRIN_LP_BCTBX
#undef TAVRIN_LP_RELEASE
#undef TAVRIN_LP_CHECK
#undef TAVRIN_LP_CHECK_OR
#undef TAVRIN_LP_OPTIONAL
#undef TAVRIN_LP_INTERNAL
    ;
inline constexpr int kOptionalLinphoneFunctions = 0
#define TAVRIN_LP_CALL(name)
#define TAVRIN_LP_BCTBX(name)
#define TAVRIN_LP_RELEASE(name)
#define TAVRIN_LP_CHECK(name)
#define TAVRIN_LP_CHECK_OR(name, older)
#define TAVRIN_LP_OPTIONAL(name, result, params) +1
#define TAVRIN_LP_INTERNAL(name, symbol, result, params) +1
#include "tavrin_linphone/src/linphone_functions.inc"
#undef TAVRIN_LP_CALL
#undef TAVRIN_LP_BCTBX
#undef TAVRIN_LP_RELEASE
#undef TAVRIN_LP_CHECK
#undef TAVRIN_LP_CHECK_OR
#undef TAVRIN_LP_OPTIONAL
#undef TAVRIN_LP_INTERNAL
    ;

}  // namespace tavrin
