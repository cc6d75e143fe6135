#include "tavrin_linphone/src/linphone_engine_factory.h"

#include <utility>

#include "tavrin_linphone/src/linphone_sip_engine.h"

namespace tavrin {

std::shared_ptr<SipEngine> createLinphoneSipEngine(std::string dataDirectory,
                                                   std::string logDirectory) {
  return std::make_shared<LinphoneSipEngine>(std::move(dataDirectory), std::move(logDirectory));
}

}  // namespace tavrin
