#pragma once
// Finding and opening liblinphone and bctoolbox. The engine never links them:
// it opens them from the library directory by explicit path, so the system's
// library search path is never consulted, and keeps the handles for the life
// of the process.
//
// The library directory is $TAVRIN_LINPHONE_FRAMEWORKS when that is set and not
// empty, else the program's directory + "/lib" (the bundle's lib/). The
// variable is read again at every load and every resources query.
#include <string>
#include <string_view>

namespace tavrin {

using LibraryHandle = void*;

inline constexpr const char* kLinphoneEnvVar = "TAVRIN_LINPHONE_FRAMEWORKS";
inline constexpr const char* kLinphoneFileName = "liblinphone.so.10";
inline constexpr const char* kBctoolboxFileName = "libbctoolbox.so.1";

// The directory of the running program (the parent of its resolved executable path).
std::string exeDir();

// Where both libraries are opened from (see above).
std::string linphoneLibraryDir();

// The resources directory handed to liblinphone: the "share" sibling of the
// library directory (its parent + "/share").
std::string linphoneResourcesDir();

// The parent of a path as a pure path operation (trailing separators ignored,
// the disk not touched): "/a/lib/" and "/a/lib" both give "/a".
std::string parentDirectory(std::string_view path);

// Opens liblinphone; SipException "No se pudo cargar liblinphone: " + the
// loader's text when it cannot be opened.
LibraryHandle loadLinphone();

// Opens bctoolbox; nullptr when it cannot be opened (its two functions are then
// looked up in liblinphone).
LibraryHandle loadBctoolbox();

}  // namespace tavrin
