#pragma once
// What the engine is told about sound per line and per caller:
// audioRoutesProvider (each line's devices from its audio profile and its
// ringtone, only for lines that set at least one of them) and the contacts'
// ringtones keyed by number; audioNoticeProvider, the last notice of a
// device that is missing when a call rings or connects, which the navigation
// shell shows as a warning toast and then clears.
#include <optional>
#include <string>
#include <vector>

#include "platform/state/container.h"
#include "src/features/account/domain/sip_account_model.h"
#include "src/features/audio/domain/audio_settings.h"
#include "src/features/audio/domain/ringtone.h"
#include "src/features/contacts/domain/contact.h"
#include "tavrin_sip/src/audio_route.h"
#include "tavrin_sip/src/ordered_map.h"

namespace tavrin {

// Account id -> route, in the accounts' order.
OrderedMap<AudioRoute> computeAudioRoutes(const std::vector<SipAccountModel>& accounts,
                                          const AudioSettings& audio,
                                          const RingtoneCascade& ringtones);

// ringtoneKey(number) -> ringtone for every contact that has one; a later
// contact with the same key replaces an earlier one.
OrderedMap<std::string> contactRingtones(const std::vector<Contact>& contacts);

extern const platform::state::Provider<OrderedMap<AudioRoute>> audioRoutesProvider;

// None, or the notice to show; the shell sets it back to none once shown.
inline const platform::state::StateProvider<std::optional<std::string>> audioNoticeProvider =
    platform::state::makeStateProvider<std::optional<std::string>>("audioNoticeProvider",
                                                                   std::nullopt);

}  // namespace tavrin
