// What the password-storage switch of Ajustes says: the mode in force, and
// while the keyring has not answered, that it does not and which lines wait
// for it; which lines wait at all.
#include "src/features/account/presentation/password_storage_view.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/features/account/presentation/keyring_wait.h"
#include "tests/support/test_lines.h"

namespace tavrin {
namespace {

using testing_support::lineModel;

TEST(PasswordStorageView, TellsTheModeAndTheLinesThatWaitForTheKeyring) {
  const std::string silent = "Sí, pero el llavero del sistema no responde todavía: ";
  const struct {
    const char* what;
    bool plain;
    bool keyringSilent;
    std::vector<std::string> waiting;
    std::string subtitle;
    bool waitingShown;
  } cases[] = {
      {"keyring",
       false,
       false,
       {},
       "Sí: cifradas en el llavero (Llavero de macOS, gnome-keyring, Windows)",
       false},
      {"plain file", true, false, {}, "No: se guardan sin cifrar en un archivo", false},
      {"plain file, keyring not asked",
       true,
       true,
       {"Oficina"},
       "No: se guardan sin cifrar en un archivo",
       false},
      {"silent, no line waits",
       false,
       true,
       {},
       silent + "las contraseñas guardadas ahí no se pueden leer por ahora.",
       true},
      {"silent, one line",
       false,
       true,
       {"Oficina"},
       silent + "Oficina espera para registrarse. La contraseña no se perdió: se registra sola "
                "cuando el llavero responda.",
       true},
      {"silent, two lines",
       false,
       true,
       {"Oficina", "Casa"},
       silent + "2 líneas esperan para registrarse (Oficina, Casa). Las contraseñas no se "
                "perdieron: se registran solas cuando el llavero responda.",
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const PasswordStorageView view = presentPasswordStorage(c.plain, c.keyringSilent, c.waiting);
    EXPECT_EQ(view.subtitle, c.subtitle);
    EXPECT_EQ(view.waiting, c.waitingShown);
    EXPECT_EQ(view.switchOn, !c.plain);
    EXPECT_EQ(view.lockOpen, c.plain);
    EXPECT_EQ(view.warningShown, c.plain);
  }
}

TEST(KeyringWait, OnlyAnAutomaticUnregisteredLineWaitsAndOnlyWhileTheKeyringIsSilent) {
  const auto automatic = lineModel("a", {}, {.autoRegister = true});
  const auto manual = lineModel("m");
  using S = RegistrationStatus;
  const struct {
    const SipAccountModel* line;
    S status;
    bool silent;
    bool waits;
  } cases[] = {
      {&automatic, S::unregistered, true, true}, {&automatic, S::unregistered, false, false},
      {&automatic, S::registering, true, false}, {&automatic, S::registered, true, false},
      {&automatic, S::failed, true, false},      {&manual, S::unregistered, true, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(waitsForKeyring(*c.line, c.status, c.silent), c.waits)
        << c.line->id() << " " << static_cast<int>(c.status) << " " << c.silent;
  }
}

}  // namespace
}  // namespace tavrin
