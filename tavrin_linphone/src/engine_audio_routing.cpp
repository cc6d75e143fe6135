#include "tavrin_linphone/src/engine_audio_routing.h"

#include <optional>
#include <utility>

#include "tavrin_linphone/src/bctbx_list.h"
#include "tavrin_linphone/src/c_string.h"
#include "tavrin_linphone/src/key_tone.h"
#include "tavrin_linphone/src/scratch_strings.h"
#include "tavrin_linphone/src/server_sound_cards.h"
#include "tavrin_linphone/src/silent_output.h"
#include "tavrin_linphone/src/system_sound_card.h"

namespace tavrin {

EngineAudioRouting::EngineAudioRouting(EngineCoreHost& host) : host_(host) {}

void EngineAudioRouting::coreStarted() {
  const LinphoneBindings& lp = host_.lp();
  // What the lists made below are made from; any change after it reloads them.
  if (SoundServer* server = SoundServer::get()) {
    listedFrom_ = server->state();
    soundServerListening_ = server->listen([this] { soundServerChanged(); });
  }
  // Registered first, so that the silent output's reload lists them too.
  useServerSoundCards(lp, host_.core());
  registerSystemSoundCard(lp, host_.core());
  addSilentOutput(lp, host_.core());
  useSystemSoundCard();
  choices_.setLibraryDefaults(readCString(lp.linphone_core_get_ringer_device(host_.core())),
                              readCString(lp.linphone_core_get_ring(host_.core())));
}

// ---------------------------------------------------------------- devices

void EngineAudioRouting::useSystemSoundCard() {
  const LinphoneBindings& lp = host_.lp();
  LinphoneCore* core = host_.core();
  systemCardId_.reset();
  const BctbxList list(lp, lp.linphone_core_get_extended_audio_devices(core),
                       lp.linphone_audio_device_unref);
  for (LinphoneAudioDevice* device : list.items<LinphoneAudioDevice>()) {
    if (isSystemSoundCard(lp, device)) {
      systemCardId_ = readCString(lp.linphone_audio_device_get_id(device));
      break;
    }
  }
  if (!systemCardId_) return;
  // What every call, ring, key tone and recording uses unless told otherwise.
  ScratchStrings text;
  lp.linphone_core_set_capture_device(core, text(*systemCardId_));
  lp.linphone_core_set_playback_device(core, text(*systemCardId_));
  lp.linphone_core_set_ringer_device(core, text(*systemCardId_));
}

void EngineAudioRouting::reloadDevices() {
  if (SoundServer* server = SoundServer::get()) listedFrom_ = server->state();
  host_.lp().linphone_core_reload_sound_devices(host_.core());
  useSystemSoundCard();
}

void EngineAudioRouting::soundServerChanged() {
  if (!host_.core()) return;
  const SoundServerState now = SoundServer::get()->state();
  // The defaults alone change nothing listed: the system's card reads them
  // when a stream opens.
  auto sameDevices = [](const SoundServerState& a, const SoundServerState& b) {
    return a.connected == b.connected && a.connection == b.connection && a.sinks == b.sinks &&
           a.sources == b.sources;
  };
  if (listedFrom_ && sameDevices(*listedFrom_, now)) return;
  reloadDevices();
}

void EngineAudioRouting::withDevices(const std::function<void(const DeviceList&)>& fn) {
  const LinphoneBindings& lp = host_.lp();
  // Released when this goes, also when fn throws.
  const BctbxList list(lp, lp.linphone_core_get_extended_audio_devices(host_.core()),
                       lp.linphone_audio_device_unref);
  SoundServer* server = SoundServer::get();
  const bool soundServerSeen = server && server->state().seen;
  DeviceList devices;
  for (LinphoneAudioDevice* device : list.items<LinphoneAudioDevice>()) {
    const std::optional<std::string> id = readCString(lp.linphone_audio_device_get_id(device));
    if (!id || isSilentOutput(lp, device) || isSystemSoundCard(lp, device)) continue;
    // On a desktop with a sound server the library's ALSA card reaches that
    // server's default source again, through ALSA's own plugin (an output's
    // monitor when there is no microphone), and while the server restarts it
    // reaches nothing. The system's card is the default already.
    if (soundServerSeen &&
        readCString(lp.linphone_audio_device_get_driver_name(device)) == "ALSA") {
      continue;
    }
    AudioDevice info;
    info.id = *id;
    info.name = readCString(lp.linphone_audio_device_get_device_name(device)).value_or(*id);
    // The library gives the masked bit, not 1.
    info.canRecord =
        lp.linphone_audio_device_has_capability(device, LinphoneAudioDeviceCapabilityRecord) != 0;
    info.canPlay =
        lp.linphone_audio_device_has_capability(device, LinphoneAudioDeviceCapabilityPlay) != 0;
    devices.natives.push_back(device);
    devices.infos.push_back(std::move(info));
  }
  fn(devices);
}

void EngineAudioRouting::withRouteDevices(
    const std::string& accountId,
    const std::function<void(LinphoneAudioDevice* input, LinphoneAudioDevice* output)>& apply) {
  if (!choices_.routesDevices(accountId)) return;
  withDevices([&](const DeviceList& devices) {
    const RoutingChoices::RouteDevices route = choices_.routeDevicesFor(accountId, devices.infos);
    apply(route.input ? devices.natives[*route.input] : nullptr,
          route.output ? devices.natives[*route.output] : nullptr);
  });
}

// ---------------------------------------------------------------- calls

void EngineAudioRouting::prepareRinging(LinphoneCall* call, const std::string& accountId) {
  const LinphoneBindings& lp = host_.lp();
  LinphoneCore* core = host_.core();
  std::optional<std::string> callerUser;
  if (const LinphoneAddress* remote = lp.linphone_call_get_remote_address(call)) {
    callerUser = readCString(lp.linphone_address_get_username(remote));
  }
  if (const std::optional<std::string> ringFile = choices_.ringFileFor(accountId, callerUser)) {
    ScratchStrings text;
    lp.linphone_core_set_ring(core, text(*ringFile));
  }

  withDevices([&](const DeviceList& devices) {
    if (const std::optional<std::size_t> ringer = choices_.ringerFor(accountId, devices.infos)) {
      lp.linphone_core_set_ringer_device(core,
                                         lp.linphone_audio_device_get_id(devices.natives[*ringer]));
    } else if (systemCardId_) {
      // The system's card is the default ringer but is in no list.
      ScratchStrings text;
      lp.linphone_core_set_ringer_device(core, text(*systemCardId_));
    }
  });
}

void EngineAudioRouting::applyRoute(const std::string& accountId, LinphoneCallParams* params) {
  const LinphoneBindings& lp = host_.lp();
  // liblinphone 5.1 cannot put devices on call parameters; the caller sets
  // them on the call as soon as it exists.
  if (!lp.linphone_call_params_set_input_audio_device ||
      !lp.linphone_call_params_set_output_audio_device) {
    return;
  }
  withRouteDevices(accountId, [&](LinphoneAudioDevice* input, LinphoneAudioDevice* output) {
    if (input) lp.linphone_call_params_set_input_audio_device(params, input);
    if (output) lp.linphone_call_params_set_output_audio_device(params, output);
  });
}

void EngineAudioRouting::applyRoute(const std::string& accountId, LinphoneCall* call) {
  const LinphoneBindings& lp = host_.lp();
  withRouteDevices(accountId, [&](LinphoneAudioDevice* input, LinphoneAudioDevice* output) {
    if (input) lp.linphone_call_set_input_audio_device(call, input);
    if (output) lp.linphone_call_set_output_audio_device(call, output);
  });
}

bool EngineAudioRouting::playSilently(LinphoneCall* call) {
  const LinphoneBindings& lp = host_.lp();
  const BctbxList list(lp, lp.linphone_core_get_extended_audio_devices(host_.core()),
                       lp.linphone_audio_device_unref);
  for (LinphoneAudioDevice* device : list.items<LinphoneAudioDevice>()) {
    if (!isSilentOutput(lp, device)) continue;
    lp.linphone_call_set_output_audio_device(call, device);
    return true;
  }
  return false;
}

void EngineAudioRouting::playToOperator(const std::string& accountId, LinphoneCall* call) {
  const LinphoneBindings& lp = host_.lp();
  bool routed = false;
  withRouteDevices(accountId, [&](LinphoneAudioDevice*, LinphoneAudioDevice* output) {
    if (!output) return;
    lp.linphone_call_set_output_audio_device(call, output);
    routed = true;
  });
  if (routed) return;
  // The library hands the default out as const; setting it on a call changes
  // nothing of the device.
  if (auto* device = const_cast<LinphoneAudioDevice*>(
          lp.linphone_core_get_default_output_audio_device(host_.core()))) {
    lp.linphone_call_set_output_audio_device(call, device);
  }
}

// ---------------------------------------------------------------- devices and sounds

platform::Task<std::vector<AudioDevice>> EngineAudioRouting::audioDevices(bool reload) {
  host_.ensureCore();
  if (reload) reloadDevices();
  std::vector<AudioDevice> out;
  withDevices([&](const DeviceList& devices) { out = devices.infos; });
  return platform::Task<std::vector<AudioDevice>>::ready(std::move(out));
}

platform::Task<std::vector<std::string>> EngineAudioRouting::builtInRingtones() {
  host_.ensureCore();
  return platform::Task<std::vector<std::string>>::ready(choices_.builtInRingtones());
}

platform::Task<std::optional<std::string>> EngineAudioRouting::ringtoneFile(std::string ringtone) {
  host_.ensureCore();
  return platform::Task<std::optional<std::string>>::ready(choices_.ringtoneFile(ringtone));
}

platform::Task<void> EngineAudioRouting::playKeyTone(std::string key) {
  // Any one character is handed on; the library sounds the ones it has a tone for.
  const std::optional<char> tone = keyToneCharacter(key);
  if (!tone) return platform::Task<void>::ready();
  const LinphoneBindings& lp = host_.ensureCore();
  lp.linphone_core_play_dtmf(host_.core(), *tone, kKeyToneMs);
  return platform::Task<void>::ready();
}

}  // namespace tavrin
