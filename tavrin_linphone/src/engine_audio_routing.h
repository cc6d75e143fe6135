#pragma once
// EngineAudioRouting: the sound devices and what plays where: the library's
// device list, each line's input and output on its calls, the ring file and
// ringer device of an incoming call, the ringtone files and the key tones. The
// settings and the choices made from them are kept in RoutingChoices, which
// needs no library.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/async/task.h"
#include "tavrin_linphone/src/bindings.h"
#include "tavrin_linphone/src/engine_core_host.h"
#include "tavrin_linphone/src/routing_choices.h"
#include "tavrin_linphone/src/sound_server.h"
#include "tavrin_sip/src/audio_device.h"
#include "tavrin_sip/src/audio_route.h"
#include "tavrin_sip/src/ordered_map.h"

namespace tavrin {

class EngineAudioRouting {
 public:
  // The library's current devices (those with an id; the silent output, the
  // system's sound card and, on a desktop with a sound server, the ALSA cards
  // left out),
  // in its order; natives[i] is the device infos[i] describes. Valid
  // only while withDevices runs.
  struct DeviceList {
    std::vector<LinphoneAudioDevice*> natives;
    std::vector<AudioDevice> infos;
  };

  explicit EngineAudioRouting(EngineCoreHost& host);
  EngineAudioRouting(const EngineAudioRouting&) = delete;
  EngineAudioRouting& operator=(const EngineAudioRouting&) = delete;

  void setRoutes(OrderedMap<AudioRoute> routes) { choices_.setRoutes(std::move(routes)); }
  void setContactRingtones(OrderedMap<std::string> ringtones) {
    choices_.setContactRingtones(std::move(ringtones));
  }
  // Adds the silent output and reads the library's default ring and ringer,
  // right after the core started.
  void coreStarted();

  // An incoming call on the line: the library rings it with the caller's or
  // the line's ringtone and on the line's ringer.
  void prepareRinging(LinphoneCall* call, const std::string& accountId);
  // The line's input and output devices, on new call parameters or on a live call.
  void applyRoute(const std::string& accountId, LinphoneCallParams* params);
  void applyRoute(const std::string& accountId, LinphoneCall* call);
  // The call plays to the silent output (silent_output.h) from its next audio
  // start on; false when the library has no such device.
  bool playSilently(LinphoneCall* call);
  // The call plays to the line's output again, else to the default output,
  // from its next audio start on.
  void playToOperator(const std::string& accountId, LinphoneCall* call);

  // The system's sound card (system_sound_card.h), which stands for the
  // desktop's default devices and is in no device list; nothing without a
  // sound server's library (libpulse).
  const std::optional<std::string>& systemCardId() const { return systemCardId_; }

  // Calls fn with the library's current devices; the list is released
  // afterwards, also when fn throws. The core must run.
  void withDevices(const std::function<void(const DeviceList&)>& fn);

  // ---- The SipEngine operations ----
  platform::Task<std::vector<AudioDevice>> audioDevices(bool reload);
  platform::Task<std::vector<std::string>> builtInRingtones();
  platform::Task<std::optional<std::string>> ringtoneFile(std::string ringtone);
  platform::Task<void> playKeyTone(std::string key);

 private:
  // Calls apply with the line's chosen input and output devices (each null
  // when not chosen or not present) while the device list is held; not at all
  // when the line routes no device.
  void withRouteDevices(
      const std::string& accountId,
      const std::function<void(LinphoneAudioDevice* input, LinphoneAudioDevice* output)>& apply);

  // Finds the system's sound card and makes it the core's capture, playback
  // and ringer device; after every reload of the library's devices.
  void useSystemSoundCard();
  void reloadDevices();
  // The sound server's devices or connection changed: the library's list is
  // made again from what the engine knows of them (no question to the server).
  void soundServerChanged();

  EngineCoreHost& host_;
  RoutingChoices choices_;
  std::optional<std::string> systemCardId_;
  // The server's devices the library's list was last made from.
  std::optional<SoundServerState> listedFrom_;
  SoundServer::Listening soundServerListening_;
};

}  // namespace tavrin
