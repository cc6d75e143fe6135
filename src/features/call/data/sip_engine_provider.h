#pragma once
// The one SipEngine of the process, owned by the state container.
//
// The engine interface (tavrin_sip) and its implementation (tavrin_linphone)
// know nothing of the application's directories; this is where the two meet:
// the engine gets appDataDir() + "/linphone" and sessionLogDir() here.
//
// The engine's log holds the Authorization header of every REGISTER and its
// folder the library's configuration and database, so both folders are made
// owner-only (0700) here, before the engine writes anything, and the files an
// older version left in them lose every permission of others. The log file
// itself is created 0600 before the library opens it: the library appends to
// a file that exists and keeps its mode, while one it creates itself follows
// the process's umask (0644 under the usual 022).
//
// Reading the provider creates the engine object without opening the library;
// the library is opened at the first registration or the first audio-device or
// ringtone query. The provider lives for the whole run; when the container
// disposes it, the engine's dispose runs without being awaited (the exit path
// of the navigation shell has normally disposed it already, and a second
// dispose completes at once).
#include <memory>
#include <string>

#include "platform/state/container.h"
#include "tavrin_sip/src/sip_engine.h"

namespace tavrin {

// The name the engine gives its log file in its log directory.
inline constexpr const char* kEngineLogFileName = "linphone.log";

// The engine's data folder (appDataDir() + "/linphone") and log folder
// (sessionLogDir()) created owner-only, with the log file in place (0600) and
// every file already in either folder the owner's alone. Never throws.
void prepareEngineFolders(const std::string& dataDirectory, const std::string& logDirectory);

// LinphoneSipEngine with the application's data directory + "/linphone" and the
// session log directory, both prepared as above. Does not open the library.
std::shared_ptr<SipEngine> createPlatformSipEngine();

// Makes the container own engine: its dispose runs, unawaited, when the
// provider is disposed. Returns engine. Tests that replace the engine with
// overrideWith use it to keep the same ownership.
std::shared_ptr<SipEngine> ownSipEngine(platform::state::Ref& ref,
                                        std::shared_ptr<SipEngine> engine);

inline const platform::state::Provider<std::shared_ptr<SipEngine>> sipEngineProvider{
    "sipEngineProvider",
    [](platform::state::Ref& ref) { return ownSipEngine(ref, createPlatformSipEngine()); }};

}  // namespace tavrin
