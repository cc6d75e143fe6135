#pragma once
// KeyringState: what is true of the system keyring for this data folder's
// passwords, as the vault last found it. It is the one answer that the vault,
// the accounts, the board's rows and their switches, Ajustes, the export and
// the health checks read, so that no two of them tell the operator different
// things about the same keyring.
//
// Nothing here holds a password: only which lines have one.
#include <set>
#include <string>

namespace tavrin {

enum class KeyringReach {
  unknown,    // not asked yet
  answering,  // it answered
  silent,     // a keyring is there (running or able to start) but did not answer
  refusing,   // it answered no: locked, or access denied
  stopped,    // not on the session bus now, though this folder keeps its
              // passwords there (its record names the lines) or it answered
              // earlier in this run: not running (yet, or any more)
  absent,     // nothing on the session bus offers a keyring, and this folder
              // keeps nothing in one
};

struct KeyringState {
  // Where the vault lives, once the stored mode is known.
  bool modeKnown = false;
  bool plain = false;
  KeyringReach reach = KeyringReach::unknown;
  // The vault's own store (the keyring, or the file) has answered.
  bool vaultKnown = false;
  // In the file: the keyring still keeps a copy of the vault to take in.
  bool copyWaiting = false;
  // The lines that have a password in the vault (ids only).
  std::set<std::string> withPassword;
  // The lines whose passwords the operator cleared since the copy was left.
  std::set<std::string> copyCleared;
  // The lines whose passwords this folder's own record says are kept in the
  // keyring (its vault there, or the copy left there): what the folder knows
  // while the keyring cannot be asked.
  std::set<std::string> kept;

  bool operator==(const KeyringState&) const = default;

  // The passwords cannot be known until a keyring that exists answers.
  bool keyringAwaited() const;
  // Whether asking the keyring again may change anything: a vault still to
  // read from it, or a copy still to take in, and a keyring on the bus to
  // ask. One that is not on the bus is asked again when it comes (the
  // vault watches for it), never by polling.
  bool worthAsking() const;
  // The keyring is not on the bus (stopped, or none at all).
  bool offTheBus() const { return reach == KeyringReach::stopped || reach == KeyringReach::absent; }
};

// Why a line's password is not at hand, as far as the keyring goes.
enum class LineKeyringWait {
  none,            // nothing of the keyring's: it has one, or simply none
  keyring,         // in the keyring, which has not answered yet
  keyringStopped,  // in the keyring, which is not running (yet)
  keyringLocked,   // in the keyring, which refuses (locked)
  copy,            // in the keyring's copy still to come into the file
  copyStopped,     // in that copy, and the keyring is not running (yet)
  noKeyring,       // the vault should be in a keyring, and this desktop has none
};

LineKeyringWait lineKeyringWait(const KeyringState& state, const std::string& id);

// Whether the line's password comes by itself once the keyring answers.
inline bool passwordComesByItself(LineKeyringWait wait) {
  return wait == LineKeyringWait::keyring || wait == LineKeyringWait::keyringStopped ||
         wait == LineKeyringWait::keyringLocked || wait == LineKeyringWait::copy ||
         wait == LineKeyringWait::copyStopped;
}

}  // namespace tavrin
