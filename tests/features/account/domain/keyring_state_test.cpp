// The one keyring state and what it tells: which lines wait for the keyring
// (or its copy), which have no keyring to wait for, when asking again is
// worth it; and that every text says what is true of the state it is for.
#include "src/features/account/domain/keyring_state.h"

#include <gtest/gtest.h>

#include <string>

#include "src/features/account/domain/keyring_texts.h"
#include "tests/features/account/domain/keyring_state_of.h"

namespace tavrin {
namespace {

using testing_support::keyringStateOf;

using R = KeyringReach;
using W = LineKeyringWait;

bool says(const std::string& text, const char* part) {
  return text.find(part) != std::string::npos;
}

TEST(KeyringState, EachLineWaitsExactlyAsTheStateKeepsItsPassword) {
  KeyringState copyWithOne = keyringStateOf(true, R::silent, true, true);
  copyWithOne.withPassword = {"con"};
  copyWithOne.copyCleared = {"borrada"};
  KeyringState modeUnknown;
  modeUnknown.reach = R::silent;
  const struct {
    const char* what;
    KeyringState state;
    const char* id;
    W wait;
    bool worthAsking;
  } cases[] = {
      {"mode not read yet", modeUnknown, "x", W::none, false},
      {"keyring, answered", keyringStateOf(false, R::answering, true), "x", W::none, false},
      {"keyring, not asked yet", keyringStateOf(false, R::unknown, false), "x", W::none, true},
      {"keyring, silent", keyringStateOf(false, R::silent, false), "x", W::keyring, true},
      {"keyring, locked", keyringStateOf(false, R::refusing, false), "x", W::keyringLocked, true},
      // Nothing on the bus offers a keyring: never asked again by itself.
      {"keyring, absent", keyringStateOf(false, R::absent, false), "x", W::noKeyring, false},
      {"file, no copy", keyringStateOf(true, R::silent, true), "x", W::none, false},
      {"file unreadable", keyringStateOf(true, R::silent, false, true), "x", W::none, false},
      {"file, copy, line without a password", copyWithOne, "sin", W::copy, true},
      {"file, copy, line with one in the file", copyWithOne, "con", W::none, true},
      {"file, copy, line cleared since", copyWithOne, "borrada", W::none, true},
      {"file, copy, keyring absent", keyringStateOf(true, R::absent, true, true), "x", W::none, false},
      {"file, copy, keyring answered", keyringStateOf(true, R::answering, true, true), "x", W::copy,
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(lineKeyringWait(c.state, c.id), c.wait);
    EXPECT_EQ(c.state.worthAsking(), c.worthAsking);
  }
}

// Each refusal names the operation it refused and the store, and says why:
// a keyring that does not answer is waited for; one that is locked is
// unlocked; none at all is no keyring to wait for, and the way on is told.
TEST(KeyringTexts, EveryRefusalNamesItsOperationTheStoreAndTheTrueReason) {
  const struct {
    VaultOperation operation;
    const char* refused;
  } operations[] = {
      {VaultOperation::save, "no se guardó la cuenta"},
      {VaultOperation::removal, "no se borró la cuenta"},
      {VaultOperation::switchToKeyring, "no se cambió dónde se guardan las contraseñas"},
      {VaultOperation::exportPasswords, "no se exportó nada"},
  };
  for (const auto& op : operations) {
    for (R reach : {R::unknown, R::answering, R::silent, R::refusing, R::absent}) {
      const std::string text = keyringRefusal(op.operation, reach);
      SCOPED_TRACE(text);
      EXPECT_TRUE(says(text, op.refused));
      EXPECT_TRUE(says(text, "llavero del sistema"));
      // Another operation's wording would say what did not happen.
      for (const auto& other : operations) {
        if (other.operation != op.operation) {
          EXPECT_FALSE(says(text, other.refused));
        }
      }
      if (reach == R::absent) {
        EXPECT_TRUE(says(text, "No hay llavero del sistema en este escritorio"));
        EXPECT_FALSE(says(text, "Esperá"));
        EXPECT_FALSE(says(text, "no responde"));
      } else if (reach == R::refusing) {
        EXPECT_TRUE(says(text, "bloqueado"));
        EXPECT_FALSE(says(text, "no responde"));
      } else {
        EXPECT_TRUE(says(text, "no responde"));
        EXPECT_TRUE(says(text, "Esperá"));
      }
    }
  }
  // Where nothing is lost but the way on is the file, it is named.
  EXPECT_TRUE(says(keyringRefusal(VaultOperation::save, R::absent), "sin cifrar"));
  EXPECT_TRUE(says(keyringRefusal(VaultOperation::exportPasswords, R::absent),
                   "\"Guardar sin cifrar\""));
}

TEST(KeyringTexts, ALineSaysWhyItsPasswordIsNotAtHandAndNeverAsksForOneThatComesByItself) {
  EXPECT_EQ(lineKeyringTexts(W::none).status, "");
  EXPECT_EQ(passwordFieldKeyringNote(W::none), "");
  for (W wait : {W::keyring, W::keyringLocked, W::copy, W::noKeyring}) {
    const LineKeyringTexts texts = lineKeyringTexts(wait);
    const std::string note = passwordFieldKeyringNote(wait);
    SCOPED_TRACE(texts.note);
    for (const std::string& text : {texts.status, texts.note, texts.switchTooltip,
                                    texts.connectRefusal, note}) {
      EXPECT_FALSE(text.empty());
      EXPECT_TRUE(says(text, "llavero del sistema"));
      EXPECT_FALSE(says(text, "Falta la contraseña"));
      if (wait == W::noKeyring) {
        EXPECT_FALSE(says(text, "espera"));
        EXPECT_FALSE(says(text, "Esperá"));
      }
    }
    EXPECT_TRUE(says(texts.status, "Sin registrar"));
    EXPECT_TRUE(says(texts.switchTooltip, "Inactiva"));
    if (wait == W::noKeyring) {
      EXPECT_TRUE(says(texts.note, "\"Guardar sin cifrar\""));
      EXPECT_TRUE(says(texts.connectRefusal, "\"Guardar sin cifrar\""));
    } else {
      // Comes by itself: the form saves the other fields without it.
      EXPECT_TRUE(says(note, "sin cargarla"));
    }
  }
  EXPECT_TRUE(says(lineKeyringTexts(W::copy).note, "sigue en el llavero del sistema"));
  EXPECT_TRUE(says(lineKeyringTexts(W::keyringLocked).note, "bloqueado"));
}

}  // namespace
}  // namespace tavrin
