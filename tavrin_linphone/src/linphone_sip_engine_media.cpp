// STUB — replaced whole by the media operations of the engine (devices,
// ringtones, tones, recording and playback).
//
// Until then they fail with "No implementado", except the two stops that
// dispose awaits: with nothing ever recording or playing they have nothing to
// stop, and complete at once. Nothing here is meant to survive: write the real
// file over it.
#include "tavrin_linphone/src/linphone_sip_engine.h"

namespace tavrin {

namespace {

template <typename T = void>
platform::Task<T> notImplemented() {
  return platform::Task<T>::failed(std::make_exception_ptr(SipException("No implementado")));
}

}  // namespace

platform::Task<void> LinphoneSipEngine::startRecording(std::string) { return notImplemented(); }
platform::Task<void> LinphoneSipEngine::stopRecording(std::string) { return notImplemented(); }
platform::Task<void> LinphoneSipEngine::playToCall(std::string, std::string) {
  return notImplemented();
}
platform::Task<void> LinphoneSipEngine::playLocal(std::string, std::optional<std::string>) {
  return notImplemented();
}
platform::Task<void> LinphoneSipEngine::stopLocalPlayback() { return platform::Task<void>::ready(); }
platform::Task<void> LinphoneSipEngine::startMicRecording(std::string,
                                                          std::optional<std::string>) {
  return notImplemented();
}
platform::Task<std::chrono::milliseconds> LinphoneSipEngine::stopMicRecording() {
  return platform::Task<std::chrono::milliseconds>::ready(std::chrono::milliseconds(0));
}
double LinphoneSipEngine::micRecordingLevel() { return 0; }
platform::Task<std::vector<AudioDevice>> LinphoneSipEngine::audioDevices(bool) {
  return notImplemented<std::vector<AudioDevice>>();
}
platform::Task<std::vector<std::string>> LinphoneSipEngine::builtInRingtones() {
  return notImplemented<std::vector<std::string>>();
}
platform::Task<std::optional<std::string>> LinphoneSipEngine::ringtoneFile(std::string) {
  return notImplemented<std::optional<std::string>>();
}
platform::Task<void> LinphoneSipEngine::playKeyTone(std::string) { return notImplemented(); }

}  // namespace tavrin
