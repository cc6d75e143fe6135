#pragma once
// Creates the engine over liblinphone. Free of liblinphone headers, so the
// application can create the engine without seeing the library's types.
#include <memory>
#include <string>

#include "tavrin_sip/src/sip_engine.h"

namespace tavrin {

// dataDirectory: the library's data and configuration directory; logDirectory:
// where it writes "linphone.log". Creating the engine touches neither the disk
// nor the library; both directories are made when the core is first needed.
std::shared_ptr<SipEngine> createLinphoneSipEngine(std::string dataDirectory,
                                                   std::string logDirectory);

}  // namespace tavrin
