#include "src/features/audio/presentation/audio_routes.h"

#include "src/features/account/presentation/accounts_notifier.h"
#include "src/features/audio/data/audio_settings_notifier.h"
#include "src/features/audio/data/ringtone_settings_notifier.h"
#include "tavrin_sip/src/ringtone_key.h"

namespace tavrin {
namespace {

std::optional<std::string> idOf(const std::optional<DeviceChoice>& choice) {
  if (!choice) return std::nullopt;
  return choice->id;
}

}  // namespace

OrderedMap<AudioRoute> computeAudioRoutes(const std::vector<SipAccountModel>& accounts,
                                          const AudioSettings& audio,
                                          const RingtoneCascade& ringtones) {
  OrderedMap<AudioRoute> routes;
  for (const SipAccountModel& model : accounts) {
    const std::string& id = model.account().id;
    const AudioProfile& profile = audio.forLine(id, model.centralId()).value;
    AudioRoute route{idOf(profile.input), idOf(profile.output), idOf(profile.ringer),
                     resolveRingtone(ringtones, model.centralId(), id).value};
    if (route.input || route.output || route.ringer || route.ringtone) routes[id] = route;
  }
  return routes;
}

OrderedMap<std::string> contactRingtones(const std::vector<Contact>& contacts) {
  OrderedMap<std::string> out;
  for (const Contact& c : contacts) {
    if (c.ringtone) out[ringtoneKey(c.number)] = *c.ringtone;
  }
  return out;
}

const platform::state::Provider<OrderedMap<AudioRoute>> audioRoutesProvider{
    "audioRoutesProvider", [](platform::state::Ref& ref) {
      return computeAudioRoutes(ref.watch(accountsProvider), ref.watch(audioSettingsProvider),
                                ref.watch(ringtoneSettingsProvider));
    }};

}  // namespace tavrin
