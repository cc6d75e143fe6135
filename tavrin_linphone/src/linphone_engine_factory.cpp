#include "tavrin_linphone/src/linphone_engine_factory.h"

namespace tavrin {

std::shared_ptr<SipEngine> createLinphoneSipEngine(std::string dataDirectory,
                                                   std::string logDirectory) {
  // FACTORY HOOK: becomes `return std::make_shared<LinphoneSipEngine>(...)`
  // once linphone_sip_engine lands beside the bindings. Until then nothing may
  // pretend to be an engine.
  (void)dataDirectory;
  (void)logDirectory;
  throw SipException("El motor SIP todavía no está disponible");
}

}  // namespace tavrin
