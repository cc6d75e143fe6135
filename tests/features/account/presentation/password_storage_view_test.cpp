// What the password-storage switch of Ajustes says: the mode in force and,
// from the one keyring state, what keeps some lines' passwords from them (a
// keyring that does not answer, is locked, keeps a copy still to come into
// the file) or that there is no keyring here, and which lines; which lines
// it concerns at all.
#include "src/features/account/presentation/password_storage_view.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/features/account/presentation/keyring_state_notifier.h"
#include "tests/support/test_lines.h"
#include "tests/features/account/domain/keyring_state_of.h"

namespace tavrin {
namespace {

using testing_support::keyringStateOf;

using testing_support::lineModel;

// Each row pairs a keyring state and the names of the lines concerned with the exact subtitle, so
// a change of wording must be made here too. The fourth argument of keyringStateOf, given only in
// the last two rows, marks a copy left in the keyring.
TEST(PasswordStorageView, TellsTheModeAndWhatTheKeyringKeepsFromWhichLines) {
  using R = KeyringReach;
  // A prefix completed by each silent row, whereas `encrypted` and `file` are whole subtitles;
  // `file` also opens the sentence about a waiting copy.
  const std::string silent = "Sí, pero el llavero del sistema no responde todavía: ";
  const std::string encrypted =
      "Sí: cifradas en el llavero (Llavero de macOS, gnome-keyring, Windows)";
  const std::string file = "No: se guardan sin cifrar en un archivo";
  const struct {
    const char* what;
    // A keyring not asked yet reads like one that answers: no trouble is announced before it is
    // known.
    KeyringState keyring;
    // The number of names picks the sentence. With a silent keyring, none gives the general text,
    // Oficina alone is named, and Oficina and Casa give "2 líneas esperan" with both names in
    // brackets. In plain mode a name alone changes nothing: without a copy waiting, Oficina is
    // left out.
    std::vector<std::string> concerned;
    std::string subtitle;
    // Not the same as having lines concerned: it is true for a silent keyring with no names, and
    // false for Casa when its copy sits on a desktop without a keyring, where the subtitle
    // promises no arrival.
    bool waitingShown;
  } cases[] = {
      {"keyring", keyringStateOf(false, R::answering, true), {}, encrypted, false},
      {"keyring, not asked yet", keyringStateOf(false, R::unknown, false), {}, encrypted, false},
      {"plain file", keyringStateOf(true, R::answering, true), {}, file, false},
      {"plain file, keyring silent, no copy",
       keyringStateOf(true, R::silent, true),
       {"Oficina"},
       file,
       false},
      {"silent, no line waits",
       keyringStateOf(false, R::silent, false),
       {},
       silent + "las contraseñas guardadas ahí no se pueden leer por ahora.",
       true},
      {"silent, one line",
       keyringStateOf(false, R::silent, false),
       {"Oficina"},
       silent + "Oficina espera para registrarse. La contraseña no se perdió: se registra sola "
                "cuando el llavero responda.",
       true},
      {"silent, two lines",
       keyringStateOf(false, R::silent, false),
       {"Oficina", "Casa"},
       silent + "2 líneas esperan para registrarse (Oficina, Casa). Las contraseñas no se "
                "perdieron: se registran solas cuando el llavero responda.",
       true},
      {"locked, one line",
       keyringStateOf(false, R::refusing, false),
       {"Oficina"},
       "Sí, pero el llavero del sistema está bloqueado: Oficina espera para registrarse. La "
       "contraseña no se perdió: se registra sola cuando lo desbloquees.",
       true},
      // Nothing to wait for: no keyring here, and the way on.
      {"no keyring, two lines",
       keyringStateOf(false, R::absent, false),
       {"Oficina", "Casa"},
       "Sí, pero no hay llavero del sistema en este escritorio: Oficina, Casa no tienen dónde "
       "guardar su contraseña. Editá cada una y elegí \"Guardar sin cifrar\", o apagá este "
       "interruptor para guardar las contraseñas sin cifrar en un archivo.",
       true},
      // The file chosen while the keyring was late: the lines whose
      // passwords its copy keeps still wait, in this mode too.
      {"file, copy waiting for one line",
       keyringStateOf(true, R::silent, true, true),
       {"Casa"},
       file + ". La contraseña de Casa sigue en el llavero del sistema, que no responde "
              "todavía: pasa sola al archivo y la línea se registra cuando responda.",
       true},
      {"file, copy left on a desktop without a keyring",
       keyringStateOf(true, R::absent, true, true),
       {"Casa"},
       file,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The mode comes from the same keyring state, so the two arguments agree in every row.
    const PasswordStorageView view = presentPasswordStorage(c.keyring.plain, c.keyring, c.concerned);
    EXPECT_EQ(view.subtitle, c.subtitle);
    EXPECT_EQ(view.waiting, c.waitingShown);
    // The switch stands for encryption, so it is on when the plain mode is off.
    EXPECT_EQ(view.switchOn, !c.keyring.plain);
    EXPECT_EQ(view.lockOpen, c.keyring.plain);
    // The open lock and the warning follow the mode alone: a locked keyring in encrypted mode
    // shows `waiting` but no warning.
    EXPECT_EQ(view.warningShown, c.keyring.plain);
  }
}

// Three things must hold together for a wait: the line registers automatically, it is
// unregistered, and the keyring state keeps its password away. Starting from the first row, the
// others change one of these at a time.
TEST(KeyringWait, OnlyAnAutomaticUnregisteredLineWaitsAndOnlyAsTheKeyringKeepsIt) {
  const auto automatic = lineModel("a", {}, {.autoRegister = true});
  // Left at the helper's default for autoRegister; its row expects no wait even with the keyring
  // silent.
  const auto manual = lineModel("m");
  using S = RegistrationStatus;
  using W = LineKeyringWait;
  // The three states give an automatic, unregistered line three different answers: silent gives
  // `keyring`, answered gives `none`, absent gives `noKeyring`.
  const KeyringState silent = keyringStateOf(false, KeyringReach::silent, false);
  const KeyringState answered = keyringStateOf(false, KeyringReach::answering, true);
  const KeyringState absent = keyringStateOf(false, KeyringReach::absent, false);
  const struct {
    const SipAccountModel* line;
    // With the keyring silent, registering, registered and failed all give `none`; a failed line
    // is not presented as one waiting for the keyring.
    S status;
    const KeyringState* keyring;
    W wait;
  } cases[] = {
      {&automatic, S::unregistered, &silent, W::keyring},
      {&automatic, S::unregistered, &answered, W::none},
      {&automatic, S::unregistered, &absent, W::noKeyring},
      {&automatic, S::registering, &silent, W::none},
      {&automatic, S::registered, &silent, W::none},
      {&automatic, S::failed, &silent, W::none},
      {&manual, S::unregistered, &silent, W::none},
  };
  for (const auto& c : cases) {
    // The rows carry no label, so the line's id and the status number tell which one failed.
    EXPECT_EQ(lineWait(*c.line, c.status, *c.keyring), c.wait)
        << c.line->id() << " " << static_cast<int>(c.status);
  }
}

}  // namespace
}  // namespace tavrin
