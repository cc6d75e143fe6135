#pragma once
// What the password-storage switch of Ajustes shows: the mode in force and,
// while the keyring keeps the passwords of some lines from them (it does not
// answer, is locked, still keeps a copy to take into the file) or there is
// no keyring here at all, what is true and which lines it concerns, for as
// long as it does.
#include <string>
#include <vector>

#include "platform/state/container.h"
#include "src/features/account/domain/keyring_state.h"

namespace tavrin {

struct PasswordStorageView {
  bool switchOn = true;   // the passwords are in the keyring
  bool lockOpen = false;  // the plain file
  std::string subtitle;
  bool warningShown = false;  // the plain-file warning box
  bool waiting = false;       // the subtitle tells of the keyring's trouble
  bool operator==(const PasswordStorageView&) const = default;
};

// From the mode, the keyring's state, and the titles of the lines it keeps
// waiting or without a keyring (in list order).
PasswordStorageView presentPasswordStorage(bool plain, const KeyringState& keyring,
                                           const std::vector<std::string>& concernedTitles);

// The same from the container's accounts, registrations, mode and keyring.
PasswordStorageView currentPasswordStorage(platform::state::Container& container);

}  // namespace tavrin
