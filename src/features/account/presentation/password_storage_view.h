#pragma once
// What the password-storage switch of Ajustes shows: the mode in force and,
// while the keyring has not answered, that it does not answer and which
// lines wait for it (for as long as they wait).
#include <string>
#include <vector>

#include "platform/state/container.h"

namespace tavrin {

struct PasswordStorageView {
  bool switchOn = true;   // the passwords are in the keyring
  bool lockOpen = false;  // the plain file
  std::string subtitle;
  bool warningShown = false;  // the plain-file warning box
  bool waiting = false;       // the subtitle tells of a keyring that does not answer
  bool operator==(const PasswordStorageView&) const = default;
};

// From the mode, whether the keyring answers, and the titles of the lines
// that wait for it (in list order).
PasswordStorageView presentPasswordStorage(bool plain, bool keyringSilent,
                                           const std::vector<std::string>& waitingTitles);

// The same from the container's accounts, registrations, mode and keyring.
PasswordStorageView currentPasswordStorage(platform::state::Container& container);

}  // namespace tavrin
