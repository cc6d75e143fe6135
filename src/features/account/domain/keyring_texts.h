#pragma once
// What the operator is told about the keyring: one mapping from what is true
// (the operation refused, the keyring's state, the line's wait) to its text,
// read by the vault's refusals and by every screen that shows a line or the
// passwords' place. Each refusal names what it refused, the store and why.
#include <string>
#include <vector>

#include "src/features/account/domain/keyring_state.h"

namespace tavrin {

// An operation of the vault that a keyring can stand in the way of.
enum class VaultOperation { save, removal, switchToKeyring, exportPasswords };

// The refusal of the operation because the keyring could not be used: it does
// not answer (silent), is locked (refusing: it would not give the passwords),
// or is not on this desktop at all (absent). Unknown and answering read as
// silent: the keyring was not reached.
std::string keyringRefusal(VaultOperation operation, KeyringReach reach);

// The keyring answered but refused to take the vault: a save's text (the
// password) and a switch's.
inline constexpr const char* kKeyringWriteRefused =
    "El llavero del sistema no deja guardar la contraseña";
inline constexpr const char* kKeyringSwitchRefused =
    "El llavero del sistema no deja guardar: no se cambió dónde se guardan las contraseñas";

// A line that waits for the keyring, or has none to wait for, on the board
// (status, note, switch tooltip) and when switched on.
struct LineKeyringTexts {
  std::string status;
  std::string note;
  std::string switchTooltip;
  std::string connectRefusal;
};
// Empty texts for LineKeyringWait::none.
LineKeyringTexts lineKeyringTexts(LineKeyringWait wait);

// The note under an existing line's password field; empty for none.
std::string passwordFieldKeyringNote(LineKeyringWait wait);

// Titles joined for a sentence: "A", "A, B", "A, B, C".
std::string joinedTitles(const std::vector<std::string>& titles);

}  // namespace tavrin
