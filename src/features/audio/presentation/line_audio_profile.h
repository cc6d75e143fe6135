#pragma once
// The audio profile a line uses, resolved through its central: here, above
// both the accounts and the audio settings, since it reads the two.
#include <optional>
#include <string>

#include "src/features/account/presentation/accounts_notifier.h"
#include "src/features/audio/data/audio_settings_notifier.h"

namespace tavrin {

// The profile of a line (by account id) with where it came from; an id that
// is no account's resolves without a central.
inline const platform::state::Family<platform::state::Provider<Resolved<AudioProfile>>, std::string>
    lineAudioProfileProvider{
        "lineAudioProfileProvider", [](platform::state::Ref& ref, const std::string& accountId) {
          const auto& accounts = ref.watch(accountsProvider);
          std::optional<std::string> centralId;
          for (const SipAccountModel& a : accounts) {
            if (a.account().id == accountId) {
              centralId = a.centralId();
              break;
            }
          }
          return ref.watch(audioSettingsProvider).forLine(accountId, centralId);
        }};

}  // namespace tavrin
