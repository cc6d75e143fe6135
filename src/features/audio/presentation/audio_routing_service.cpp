#include "src/features/audio/presentation/audio_routing_service.h"

#include <utility>
#include <vector>

#include "platform/core/debug.h"
#include "src/features/audio/data/audio_settings_notifier.h"
#include "src/features/audio/presentation/line_audio_profile.h"
#include "src/features/audio/data/call_audio_settings_notifier.h"
#include "src/features/audio/domain/device_label.h"
#include "src/features/audio/presentation/audio_routes.h"
#include "src/features/call/data/call_update_dispatcher.h"
#include "src/features/call/data/sip_engine_provider.h"
#include "src/features/contacts/data/contacts_notifier.h"

namespace tavrin {
namespace {

constexpr const char* kLogPrefix = "[Tavrin Audio] ";

platform::Task<void> reportingRefusal(platform::Task<void> push) {
  try {
    co_await push;
  } catch (const SipException& e) {
    platform::debugPrint(kLogPrefix + e.message());
  }
}

struct DeviceNeed {
  const char* label;
  const std::optional<DeviceChoice>& device;
  bool capture;  // else playback
};

}  // namespace

AudioRoutingService::AudioRoutingService(platform::state::Container& container)
    : container_(container), engine_(container.read(sipEngineProvider)) {
  push(engine_->setAudioRoutes(container_.read(audioRoutesProvider)));
  routes_ = container_.listen(audioRoutesProvider,
                              [this](const auto&, const OrderedMap<AudioRoute>& routes) {
                                push(engine_->setAudioRoutes(routes));
                              });
  push(engine_->setContactRingtones(contactRingtones(container_.read(contactsProvider))));
  contacts_ = container_.listen(contactsProvider,
                                [this](const auto&, const std::vector<Contact>& contacts) {
                                  push(engine_->setContactRingtones(contactRingtones(contacts)));
                                });
  push(engine_->setCallAudioSettings(container_.read(callAudioSettingsProvider)));
  callAudio_ = container_.listen(callAudioSettingsProvider,
                                 [this](const auto&, const CallAudioSettings& settings) {
                                   push(engine_->setCallAudioSettings(settings));
                                 });
  calls_ = container_.read(callUpdateDispatcherProvider)
               ->listen(CallUpdateStage::audioRouting, [this](const SipCall& c) { onCall(c); });
}

AudioRoutingService::~AudioRoutingService() {
  dispose();
}

void AudioRoutingService::dispose() {
  life_.reset();
  calls_.cancel();
  routes_.cancel();
  contacts_.cancel();
  callAudio_.cancel();
}

void AudioRoutingService::push(platform::Task<void> task) {
  platform::detach(reportingRefusal(std::move(task)));
}

void AudioRoutingService::onCall(const SipCall& call) {
  if (!life_) return;
  const CallState state = call.state;
  auto it = lastState_.find(call.id);
  const std::optional<CallState> before =
      it == lastState_.end() ? std::nullopt : std::optional<CallState>(it->second);
  if (isOver(state)) {
    lastState_.erase(call.id);
    return;
  }
  lastState_[call.id] = state;
  if (before == state) return;
  if (state == CallState::incoming && !before) {
    platform::detach(checkDevices(call.accountId, Check::ringing));
  } else if (state == CallState::connected && before != CallState::held) {
    platform::detach(checkDevices(call.accountId, Check::talking));
  }
}

platform::Task<void> AudioRoutingService::checkDevices(std::string accountId, Check check) {
  const AudioProfile profile = container_.read(lineAudioProfileProvider(accountId)).value;
  std::vector<DeviceNeed> needs;
  if (check == Check::ringing) {
    needs.push_back({"El timbre", profile.ringer, false});
  } else {
    needs.push_back({"El micrófono", profile.input, true});
    needs.push_back({"La salida", profile.output, false});
  }
  bool anySet = false;
  for (const DeviceNeed& n : needs) anySet = anySet || n.device.has_value();
  if (!anySet) co_return;

  std::weak_ptr<int> life = life_;
  std::shared_ptr<SipEngine> engine = engine_;
  const std::vector<AudioDevice> devices = co_await engine->audioDevices(false);
  if (life.expired()) co_return;
  for (const DeviceNeed& n : needs) {
    if (!n.device) continue;
    bool present = false;
    for (const AudioDevice& d : devices) {
      if (d.id == n.device->id && (n.capture ? d.canRecord : d.canPlay)) present = true;
    }
    if (present) continue;
    const std::string notice =
        std::string(n.label) + " de \"" + profile.name + "\" (" + deviceLabel(n.device->name) +
        ") no está conectado: " + (check == Check::ringing ? "suena" : "se usa") +
        " en el del sistema";
    platform::debugPrint(kLogPrefix + notice);
    container_.notifier(audioNoticeProvider).set(notice);
  }
}

}  // namespace tavrin
