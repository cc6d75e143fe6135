#pragma once
// The one SipEngine of the process, owned by the state container.
//
// The engine interface (tavrin_sip) and its implementation (tavrin_linphone)
// know nothing of the application's directories; this is where the two meet:
// the engine gets appDataDir() + "/linphone" and sessionLogDir() here.
//
// Reading the provider creates the engine object without opening the library;
// the library is opened at the first registration or the first audio-device or
// ringtone query. The provider lives for the whole run; when the container
// disposes it, the engine's dispose runs without being awaited (the exit path
// of the navigation shell has normally disposed it already, and a second
// dispose completes at once).
#include <memory>

#include "platform/state/container.h"
#include "tavrin_sip/src/sip_engine.h"

namespace tavrin {

// LinphoneSipEngine with the application's data directory + "/linphone" and the
// session log directory. Touches neither the disk nor the library.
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
