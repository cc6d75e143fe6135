#include "src/features/account/domain/keyring_state.h"

namespace tavrin {

bool KeyringState::keyringAwaited() const {
  return modeKnown && !plain && !vaultKnown && reach != KeyringReach::absent;
}

bool KeyringState::worthAsking() const {
  if (!modeKnown || offTheBus()) return false;
  return plain ? vaultKnown && copyWaiting : !vaultKnown;
}

LineKeyringWait lineKeyringWait(const KeyringState& state, const std::string& id) {
  if (!state.modeKnown) return LineKeyringWait::none;
  if (!state.plain) {
    if (state.vaultKnown) return LineKeyringWait::none;
    switch (state.reach) {
      case KeyringReach::absent:
        return LineKeyringWait::noKeyring;
      case KeyringReach::stopped:
        // Only what the folder knows it keeps there waits; a line it has no
        // password of has nothing to wait for.
        return state.kept.count(id) ? LineKeyringWait::keyringStopped : LineKeyringWait::none;
      case KeyringReach::refusing:
        return LineKeyringWait::keyringLocked;
      case KeyringReach::unknown:
        return LineKeyringWait::none;  // not asked yet: nothing to tell
      default:
        return LineKeyringWait::keyring;
    }
  }
  // In the file: only a line without a password there that the keyring's
  // copy may hold (and that the operator did not clear since) waits for it.
  if (!state.vaultKnown || !state.copyWaiting || state.reach == KeyringReach::absent) {
    return LineKeyringWait::none;
  }
  if (state.withPassword.count(id) || state.copyCleared.count(id)) return LineKeyringWait::none;
  if (state.reach == KeyringReach::stopped) {
    return state.kept.count(id) ? LineKeyringWait::copyStopped : LineKeyringWait::none;
  }
  return LineKeyringWait::copy;
}

}  // namespace tavrin
