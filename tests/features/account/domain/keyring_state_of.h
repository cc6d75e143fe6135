#pragma once
// A keyring's state as the vault records it once it knows the storage mode:
// the file or the keyring, how the keyring answers, whether the passwords
// are known, and whether a copy still waits to come into the file.
#include "src/features/account/domain/keyring_state.h"

namespace testing_support {

inline tavrin::KeyringState keyringStateOf(bool plain, tavrin::KeyringReach reach,
                                           bool vaultKnown, bool copyWaiting = false) {
  tavrin::KeyringState s;
  s.modeKnown = true;
  s.plain = plain;
  s.reach = reach;
  s.vaultKnown = vaultKnown;
  s.copyWaiting = copyWaiting;
  return s;
}

}  // namespace testing_support
