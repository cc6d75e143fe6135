// STUB — replaced whole by the call events and call control of the engine.
//
// Until then every call operation fails with "No implementado", no call is
// tracked (the call table stays empty) and the library's call callbacks are
// ignored. Nothing here is meant to survive: write the real file over it.
#include "tavrin_linphone/src/linphone_sip_engine.h"

namespace tavrin {

namespace {

template <typename T = void>
platform::Task<T> notImplemented() {
  return platform::Task<T>::failed(std::make_exception_ptr(SipException("No implementado")));
}

}  // namespace

std::vector<SipCall> LinphoneSipEngine::activeCalls() const { return {}; }

platform::Task<SipCall> LinphoneSipEngine::call(std::string, std::string) {
  return notImplemented<SipCall>();
}
platform::Task<void> LinphoneSipEngine::answer(std::string, std::optional<std::string>) {
  return notImplemented();
}
platform::Task<void> LinphoneSipEngine::hangup(std::string, bool) { return notImplemented(); }
platform::Task<void> LinphoneSipEngine::setHold(std::string, bool) { return notImplemented(); }
platform::Task<void> LinphoneSipEngine::setMute(std::string, bool) { return notImplemented(); }
platform::Task<void> LinphoneSipEngine::setSpeakerMuted(std::string, bool) {
  return notImplemented();
}
platform::Task<void> LinphoneSipEngine::sendDtmf(std::string, std::string) {
  return notImplemented();
}
platform::Task<void> LinphoneSipEngine::blindTransfer(std::string, std::string) {
  return notImplemented();
}

void LinphoneSipEngine::onCallCreated(LinphoneCall*) {}
void LinphoneSipEngine::onCallStateChanged(LinphoneCall*, int, const char*) {}

}  // namespace tavrin
