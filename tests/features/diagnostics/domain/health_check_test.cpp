// The five health checks from their inputs, their order and the summary.
#include "src/features/diagnostics/domain/health_check.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/test_lines.h"

using namespace tavrin;
using ::testing::ElementsAre;
using testing_support::lineModel;

namespace {

// Everything fine: a running engine, one registered line, the keyring,
// notifications on, a microphone and a speaker.
HealthInputs allFine() {
  HealthInputs in;
  in.engine = {SipEngineStatus::State::running};
  // Registers by itself, which is what makes a missing registration count as a problem; a manual
  // line is not reported for that.
  in.accounts = {lineModel("a", {.label = "Recepción"}, {.autoRegister = true})};
  // Keyed by the line's id, not its label. A line with no entry in this map counts as not
  // registered.
  in.registrations["a"] = RegistrationState::registered();
  // The two flags are input and output, in that order. The list is optional: an absent one means
  // the devices could not be listed, while an empty one means there are none.
  in.devices =
      std::vector<AudioDevice>{{"mic", "Mic", true, false}, {"spk", "Parlante", false, true}};
  // Unknown counts as fine, the same as no status at all: the check reads "Activas" unless the
  // system reports a definite obstacle.
  in.osStatus = VelkiraOsNotificationStatus::unknown;
  return in;
}

// Looks a check up by its title because its position changes with its level: problems move to the
// front.
HealthCheck checkNamed(const std::vector<HealthCheck>& checks, const std::string& title) {
  for (const auto& c : checks) {
    if (c.title == title) return c;
  }
  // Records the failure and lets the test go on, so an empty check is returned and the comparisons
  // after it fail too; the message with the title is the one to read.
  ADD_FAILURE() << "no check " << title;
  return {};
}

// Keeps the order of the list, which is what the ordering tests compare.
std::vector<std::string> titles(const std::vector<HealthCheck>& checks) {
  std::vector<std::string> out;
  for (const auto& c : checks) out.push_back(c.title);
  return out;
}

// One change to the fine baseline and the one check it is judged by. Other checks may change as
// well, as when an unreadable vault alters both the lines and the passwords, so those effects have
// separate rows.
struct CheckCase {
  const char* name;
  // Edits a fresh copy of the baseline, so it may set just the inputs that matter and cannot
  // disturb another row.
  std::function<void(HealthInputs&)> change;
  // Has to match the check's visible title exactly, since it is also the lookup key.
  const char* title;
  HealthLevel level;
  std::string detail;
  // No fix and an empty fix are different: nullopt does not equal an optional holding "".
  std::optional<std::string> fix;
  // Nullopt means that the check offers no button, even where it has a fix to read, as with a
  // failed engine.
  std::optional<HealthAction> action;
};

class OneCheck : public ::testing::TestWithParam<CheckCase> {};

TEST_P(OneCheck, HasItsLevelTextsAndFix) {
  // Built anew for each row, so rows can run alone or in any order.
  HealthInputs in = allFine();
  GetParam().change(in);
  // Goes through the full list of checks rather than one builder, so the row also proves that the
  // check is present among the others.
  const HealthCheck check = checkNamed(buildHealthChecks(in), GetParam().title);
  EXPECT_EQ(check.level, GetParam().level);
  EXPECT_EQ(check.detail, GetParam().detail);
  EXPECT_EQ(check.fix, GetParam().fix);
  EXPECT_EQ(check.action, GetParam().action);
}

// Used whenever at least one line failed to register, even if another is also missing its
// password.
const char* kFailedFix =
    "Revisá que llegues a la central (VPN conectada), el host y el puerto de la central, el "
    "interno y la contraseña. \"Sin respuesta de la central\" suele ser red o VPN; \"403\" o "
    "\"401\", la contraseña.";
// For lines that have a password and no recorded error, where trying to register is what will
// bring out the reason.
const char* kRegisterFix =
    "Registralas desde Cuentas. Si al registrar fallan, acá vas a ver el motivo.";
// The only one of these texts about a lost password that asks for it to be typed again without
// offering unencrypted storage; it must not appear while the password may still come back from a
// keyring.
const char* kPasswordFix =
    "Editá la línea en Cuentas y volvé a cargar la contraseña: sin ella no se registra al abrir la "
    "app. Pasa si se borró o se cambió el llavero del sistema.";
// Shared by the lines' check and the passwords' check when the desktop has no keyring. It offers
// two ways out and no waiting, because nothing will start by itself.
const char* kNoKeyringFix =
    "Editá cada línea, cargá su contraseña y elegí \"Guardar sin cifrar\" para guardarlas en un "
    "archivo; o instalá y activá un llavero (gnome-keyring o KWallet), iniciá sesión de nuevo y "
    "cargalas ahí.";
// For a keyring that is known but not running. It offers waiting first, and unencrypted storage
// just for those who will not use the keyring.
const char* kKeyringStoppedFix =
    "Esperá a que el llavero del sistema arranque (suele tardar al iniciar sesión): las líneas se "
    "registran solas cuando arranca, sin volver a cargar las contraseñas. Si no lo vas a usar, "
    "editá cada línea, cargá su contraseña y elegí \"Guardar sin cifrar\".";
// Unlike the text for a stopped keyring, it offers no unencrypted storage: the passwords still
// exist, and typing them again is what it has to prevent.
const char* kKeyringWaitFix =
    "Esperá a que el llavero del sistema arranque (suele tardar al iniciar sesión): las líneas se "
    "registran solas cuando responde. Las contraseñas no se perdieron: no hace falta volver a "
    "cargarlas.";

// Gives each case three automatic lines with no registration state. The second has no label, so it
// is shown by its address, "beto@pbx".
void threeLines(HealthInputs& in) {
  in.accounts = {lineModel("a", {.label = "Recepción"}, {.autoRegister = true}),
                 lineModel("b", {.user = "beto", .domain = "pbx"}, {.autoRegister = true}),
                 lineModel("c", {.label = "Guardia"}, {.autoRegister = true})};
  // The baseline left "a" registered; without this, a case that sets no state for it would count
  // one line too many.
  in.registrations.clear();
}

// The three lines, Recepción registered, beto's still registering, and
// Guardia without a password of its own (the states that differ around it
// are each case's).
void guardiaWithoutPassword(HealthInputs& in) {
  // Must run first, because it replaces the accounts and empties the registrations that the next
  // lines fill.
  threeLines(in);
  in.registrations["a"] = RegistrationState::registered();
  // In progress is neither registered nor left behind, so the count reads 1 of 3 registered and 1
  // unregistered, with this line in neither.
  in.registrations["b"] = RegistrationState::registering();
  // Holds ids. "c" gets no registration state either, and both facts together put Guardia in the
  // list with a reason.
  in.withoutPassword = {"c"};
}

// Where several conditions hold at once, the rows fix which one wins, so a change to the order of
// the checks shows up here. The lambda at the end turns each row's name into the test's name.
INSTANTIATE_TEST_SUITE_P(
    Checks, OneCheck,
    ::testing::Values(
        CheckCase{"EngineRunning", [](HealthInputs&) {}, "Motor SIP", HealthLevel::ok,
                  "liblinphone listo", std::nullopt, std::nullopt},
        CheckCase{"EngineFailedToLoad",
                  [](HealthInputs& in) {
                    // The second value is the engine's own message, and it becomes the detail word
                    // for word. The closed state carries none, so its detail is a fixed sentence.
                    in.engine = {SipEngineStatus::State::failed,
                                 "No se pudo cargar liblinphone: no está el archivo"};
                  },
                  "Motor SIP", HealthLevel::error,
                  "No se pudo cargar liblinphone: no está el archivo",
                  "Reinstalá la app o revisá que liblinphone esté en su carpeta (la variable "
                  "TAVRIN_LINPHONE_FRAMEWORKS la cambia). Sin el motor no se registran líneas ni "
                  "hay llamadas.",
                  std::nullopt},
        CheckCase{"EngineClosed",
                  [](HealthInputs& in) { in.engine = {SipEngineStatus::State::closed}; },
                  "Motor SIP", HealthLevel::error, "El motor SIP ya se cerró.",
                  "Cerrá la app y volvé a abrirla.", std::nullopt},
        CheckCase{"NoAccounts", [](HealthInputs& in) { in.accounts.clear(); }, "Líneas",
                  HealthLevel::warning, "Todavía no hay ninguna cuenta.",
                  "Agregá una cuenta SIP con su central.", HealthAction::accounts},
        CheckCase{"AllThreeRegistered",
                  [](HealthInputs& in) {
                    threeLines(in);
                    for (auto id : {"a", "b", "c"})
                      in.registrations[id] = RegistrationState::registered();
                  },
                  "Líneas", HealthLevel::ok, "3 de 3 registradas, ninguna con error", std::nullopt,
                  std::nullopt},
        CheckCase{"OneFailedOneWithoutPassword",
                  [](HealthInputs& in) {
                    // Covers a failure and a missing password together. The failure sets the
                    // level, the first sentence and the fix; the line without a password is added
                    // below it. So "a" failed gives "1 de 3 no se pudo registrar", and "b" follows
                    // as "1 con registro automático".
                    threeLines(in);
                    in.registrations["a"] =
                        RegistrationState::failed("Sin respuesta de la central");
                    // Healthy, so it must not be listed, though it still counts in the total of
                    // three.
                    in.registrations["c"] = RegistrationState::registered();
                    in.withoutPassword = {"b"};
                  },
                  "Líneas", HealthLevel::error,
                  "1 de 3 no se pudo registrar:\nRecepción: Sin respuesta de la central\n"
                  "1 con registro automático quedó sin registrar:\n"
                  "beto@pbx: no hay contraseña guardada",
                  kFailedFix, HealthAction::accounts},
        CheckCase{
            "TwoFailedOneWithoutMessage",
            [](HealthInputs& in) {
              // Two failures, to fix the plural "no se pudieron" and one line of detail for each
              // of them.
              threeLines(in);
              in.registrations["a"] = RegistrationState::failed("403 Forbidden");
              // Failed with no message from the server, which shows as the plain word "error"
              // after the line's name instead of an empty reason.
              in.registrations["b"] = RegistrationState{RegistrationStatus::failed, std::nullopt};
              // Still trying, so it adds nothing to the detail, although it is an automatic line
              // that is not registered.
              in.registrations["c"] = RegistrationState::registering();
            },
            "Líneas", HealthLevel::error,
            "2 de 3 no se pudieron registrar:\nRecepción: 403 Forbidden\nbeto@pbx: error",
            kFailedFix, HealthAction::accounts},
        CheckCase{"TwoAutomaticUnregisteredWithPasswords",
                  [](HealthInputs& in) {
                    // Three lines, two of them automatic. The manual one counts in the total but
                    // is not a problem, hence "0 de 3 registradas" next to "2 con registro
                    // automático".
                    in.accounts = {lineModel("a", {.label = "Recepción"}, {.autoRegister = true}),
                                   lineModel("b", {.label = "Caja"}, {.autoRegister = true}),
                                   lineModel("m", {.label = "Manual"}, {.autoRegister = false})};
                    // Drops the baseline's entry for "a", which would otherwise make it 1 of 3.
                    in.registrations.clear();
                  },
                  "Líneas", HealthLevel::warning,
                  "0 de 3 registradas. 2 con registro automático quedaron sin registrar:\n"
                  "Recepción\nCaja",
                  kRegisterFix, HealthAction::accounts},
        CheckCase{"UnregisteredWithoutPassword",
                  [](HealthInputs& in) {
                    // With the keyring readable, an absent password really is absent, so the
                    // operator is asked to type it again.
                    guardiaWithoutPassword(in);
                  },
                  "Líneas", HealthLevel::warning,
                  "1 de 3 registradas. 1 con registro automático quedó sin registrar:\n"
                  "Guardia: no hay contraseña guardada",
                  kPasswordFix, HealthAction::accounts},
        // A keyring that does not answer yet: the lines wait for it; nothing
        // tells the operator to type the passwords again.
        CheckCase{"KeyringSilentLinesWait",
                  [](HealthInputs& in) {
                    guardiaWithoutPassword(in);
                    // The same missing password now has another meaning: it could not be read.
                    // Only the reason and the fix change; the level and the counts stay as in the
                    // row before.
                    in.vaultUnreadable = true;
                  },
                  "Líneas", HealthLevel::warning,
                  "1 de 3 registradas. 1 con registro automático quedó sin registrar:\n"
                  "Guardia: el llavero del sistema no responde",
                  kKeyringWaitFix, HealthAction::accounts},
        CheckCase{"KeyringSilent", [](HealthInputs& in) { in.vaultUnreadable = true; },
                  "Contraseñas SIP", HealthLevel::error,
                  "El llavero del sistema no responde: las contraseñas guardadas ahí no se pueden "
                  "leer y sus líneas no se registran.",
                  kKeyringWaitFix, std::nullopt},
        // No keyring service on this desktop at all: nothing to wait for.
        CheckCase{"NoKeyringLinesAreToldTheWayOut",
                  [](HealthInputs& in) {
                    guardiaWithoutPassword(in);
                    in.vaultUnreadable = true;
                    // Set together with the unreadable flag and wins over it; with that flag alone
                    // the text would tell the operator to wait for a keyring that does not exist.
                    in.keyringAbsent = true;
                  },
                  "Líneas", HealthLevel::warning,
                  "1 de 3 registradas. 1 con registro automático quedó sin registrar:\n"
                  "Guardia: no hay llavero del sistema en este escritorio",
                  kNoKeyringFix, HealthAction::accounts},
        // In the file, with a copy still in a keyring that does not answer:
        // a line without a password there may well have one in the copy.
        CheckCase{"FileWithACopyLeftLinesWait",
                  [](HealthInputs& in) {
                    guardiaWithoutPassword(in);
                    // The vault is not marked unreadable here: the file itself can be read, and it
                    // is the keyring holding the older copy that does not answer.
                    in.plainStorage = true;
                    in.keyringCopyLeft = true;
                    // Names the line by id as one whose password is expected in the copy. It takes
                    // priority over the plain "no hay contraseña guardada", which the next row
                    // gets without it.
                    in.waitingForCopy = {"c"};
                  },
                  "Líneas", HealthLevel::warning,
                  "1 de 3 registradas. 1 con registro automático quedó sin registrar:\n"
                  "Guardia: su contraseña sigue en el llavero del sistema, que no responde",
                  kKeyringWaitFix, HealthAction::accounts},
        // ... but a line that has none in the copy either (the operator
        // cleared it) is simply without a password.
        CheckCase{"FileWithACopyLeftALineClearedSince",
                  [](HealthInputs& in) {
                    guardiaWithoutPassword(in);
                    in.plainStorage = true;
                    // A copy is left, but no line is listed as waiting for it. The general flag
                    // alone must not promise Guardia a password that will not come.
                    in.keyringCopyLeft = true;
                  },
                  "Líneas", HealthLevel::warning,
                  "1 de 3 registradas. 1 con registro automático quedó sin registrar:\n"
                  "Guardia: no hay contraseña guardada",
                  "Editá la línea en Cuentas y volvé a cargar la contraseña: sin ella no se "
                  "registra al abrir la app. Pasa si se borró o se cambió el llavero del sistema.",
                  HealthAction::accounts},
        CheckCase{"KeyringLocked",
                  [](HealthInputs& in) {
                    in.vaultUnreadable = true;
                    // Refines the unreadable state: still an error, but the operator can end it at
                    // once, so the fix says to unlock instead of to wait.
                    in.keyringLocked = true;
                  },
                  "Contraseñas SIP", HealthLevel::error,
                  "El llavero del sistema está bloqueado: las contraseñas guardadas ahí no se "
                  "pueden leer y sus líneas no se registran.",
                  "Desbloqueá el llavero del sistema: las líneas se registran solas. Las "
                  "contraseñas no se perdieron: no hace falta volver a cargarlas.",
                  std::nullopt},
        // Nothing kept in a keyring, and none here: nothing was lost, and
        // nothing comes back by itself.
        CheckCase{"NoKeyring",
                  [](HealthInputs& in) {
                    in.vaultUnreadable = true;
                    // Lowers the level from error to warning compared with a keyring that does not
                    // answer, since no stored password is out of reach.
                    in.keyringAbsent = true;
                  },
                  "Contraseñas SIP", HealthLevel::warning,
                  "No hay llavero del sistema en este escritorio: no hay dónde guardar las "
                  "contraseñas cifradas.",
                  kNoKeyringFix, std::nullopt},
        // The keyring this folder keeps its passwords in is not running yet.
        CheckCase{"KeyringNotRunningYet",
                  [](HealthInputs& in) {
                    in.vaultUnreadable = true;
                    // Also a warning and not an error: the passwords are expected once the keyring
                    // starts, and the lines then register without help.
                    in.keyringStopped = true;
                  },
                  "Contraseñas SIP", HealthLevel::warning,
                  "El llavero del sistema no está en marcha todavía: las contraseñas guardadas ahí "
                  "llegan cuando arranque, y sus líneas se registran solas.",
                  kKeyringStoppedFix, std::nullopt},
        CheckCase{"KeyringNotRunningYetLinesWait",
                  [](HealthInputs& in) {
                    guardiaWithoutPassword(in);
                    in.vaultUnreadable = true;
                    // The lines' view of the same state. Its reason says what Guardia is waiting
                    // for, and its fix is the same text the passwords' check gives.
                    in.keyringStopped = true;
                  },
                  "Líneas", HealthLevel::warning,
                  "1 de 3 registradas. 1 con registro automático quedó sin registrar:\n"
                  "Guardia: espera a que arranque el llavero del sistema",
                  kKeyringStoppedFix, HealthAction::accounts},
        // Read, and killed since: not "En el llavero del sistema" as if all were well.
        CheckCase{"KeyringStoppedAfterItWasRead",
                  [](HealthInputs& in) { in.keyringGoneSinceRead = true; },
                  "Contraseñas SIP", HealthLevel::warning,
                  "En el llavero del sistema, que dejó de estar en marcha: las contraseñas ya "
                  "leídas siguen en uso, pero no se pueden guardar cambios.",
                  "Esperá a que el llavero del sistema vuelva, o editá la línea y elegí \"Guardar "
                  "sin cifrar\".",
                  std::nullopt},
        CheckCase{"PlainPasswordFileWithACopyLeftInTheKeyring",
                  [](HealthInputs& in) {
                    in.plainStorage = true;
                    // Adds a second line to the detail and changes nothing else: the fix and the
                    // button are those of the plain file without a copy.
                    in.keyringCopyLeft = true;
                  },
                  "Contraseñas SIP", HealthLevel::warning,
                  std::string("Se guardan SIN CIFRAR en un archivo de esta computadora.\n") +
                      kHealthKeyringCopyLeft,
                  "Instalá y activá un llavero (gnome-keyring o KWallet; en Ubuntu, el paquete "
                  "gnome-keyring), iniciá sesión de nuevo y volvé al llavero.",
                  HealthAction::useKeychain},
        CheckCase{"PasswordFileUnreadable",
                  [](HealthInputs& in) {
                    // With file storage, an unreadable vault means the file and not the keyring,
                    // so the text speaks of the file. The button to go back to the keyring
                    // disappears too, while the file's passwords cannot be read.
                    in.plainStorage = true;
                    in.vaultUnreadable = true;
                  },
                  "Contraseñas SIP", HealthLevel::error,
                  "No se pudo leer el archivo de contraseñas (se guardan SIN CIFRAR en esta "
                  "computadora): sus líneas no se registran.",
                  "Revisá el archivo de contraseñas o reemplazalo por una copia de respaldo: "
                  "quedó como estaba. No hace falta volver a cargar las contraseñas.",
                  std::nullopt},
        CheckCase{"PlainPasswordFile", [](HealthInputs& in) { in.plainStorage = true; },
                  "Contraseñas SIP", HealthLevel::warning,
                  "Se guardan SIN CIFRAR en un archivo de esta computadora.",
                  "Instalá y activá un llavero (gnome-keyring o KWallet; en Ubuntu, el paquete "
                  "gnome-keyring), iniciá sesión de nuevo y volvé al llavero.",
                  HealthAction::useKeychain},
        CheckCase{"Keyring", [](HealthInputs&) {}, "Contraseñas SIP", HealthLevel::ok,
                  "En el llavero del sistema", std::nullopt, std::nullopt},
        CheckCase{"AppSwitchOffWhateverTheSystemSays",
                  [](HealthInputs& in) {
                    // The app's own switch is looked at first. Here the system blocks
                    // notifications as well, but unblocking them would change nothing while the
                    // app keeps them off, so the text and the button lead to the app's settings.
                    in.notificationsEnabled = false;
                    in.osStatus = VelkiraOsNotificationStatus::blocked;
                  },
                  "Notificaciones", HealthLevel::warning,
                  "Están apagadas en la app: las entrantes solo se ven con la app a la vista.",
                  "Activalas en Ajustes → Notificaciones del sistema.",
                  HealthAction::notificationSettings},
        CheckCase{"SystemBlocks",
                  [](HealthInputs& in) { in.osStatus = VelkiraOsNotificationStatus::blocked; },
                  "Notificaciones", HealthLevel::warning,
                  "El sistema operativo las tiene bloqueadas para la app.",
                  "Permitilas en la configuración de notificaciones del sistema.",
                  HealthAction::osNotificationSettings},
        CheckCase{"SystemSilences",
                  [](HealthInputs& in) { in.osStatus = VelkiraOsNotificationStatus::silenced; },
                  "Notificaciones", HealthLevel::warning,
                  "El sistema las recibe pero no las muestra en pantalla.",
                  "Revisá que la app pueda mostrar avisos y que no esté activo \"No molestar\".",
                  HealthAction::osNotificationSettings},
        CheckCase{"NoNotificationService",
                  [](HealthInputs& in) { in.osStatus = VelkiraOsNotificationStatus::noService; },
                  "Notificaciones", HealthLevel::warning,
                  "No hay servicio de notificaciones (en Linux, falta la sesión de D-Bus o un "
                  "servidor de notificaciones). La app sigue andando sin ellas.",
                  "Usá un escritorio con notificaciones (GNOME, KDE, XFCE...) o instalá un "
                  "servidor como dunst o notification-daemon.",
                  std::nullopt},
        CheckCase{"NoSystemStatus", [](HealthInputs& in) { in.osStatus.reset(); }, "Notificaciones",
                  HealthLevel::ok, "Activas", std::nullopt, std::nullopt},
        CheckCase{"NoDeviceList", [](HealthInputs& in) { in.devices.reset(); }, "Audio",
                  HealthLevel::warning, "No se pudieron listar los dispositivos.",
                  "Volvé a revisar con el botón de arriba; si sigue, exportá el log.",
                  HealthAction::audio},
        CheckCase{"OneMicrophoneTwoOutputs",
                  [](HealthInputs& in) {
                    // The headset has both flags, so it counts on each side: one microphone, and
                    // two outputs together with the speaker.
                    in.devices = std::vector<AudioDevice>{{"hs", "Auriculares", true, true},
                                                          {"spk", "Parlante", false, true}};
                  },
                  "Audio", HealthLevel::ok, "1 micrófono, 2 de salida", std::nullopt, std::nullopt},
        CheckCase{"NoDevicesAtAll",
                  [](HealthInputs& in) { in.devices = std::vector<AudioDevice>{}; }, "Audio",
                  HealthLevel::error, "No hay micrófono. No hay parlante ni auriculares.",
                  "Conectá un micrófono o auriculares y revisá los permisos de micrófono del "
                  "sistema.",
                  HealthAction::audio},
        CheckCase{"NoOutput",
                  [](HealthInputs& in) {
                    // A microphone is present, so just the missing output is named. The fix is the
                    // same as with no devices at all, because it covers both halves.
                    in.devices = std::vector<AudioDevice>{{"m1", "A", true, false},
                                                          {"m2", "B", true, false}};
                  },
                  "Audio", HealthLevel::error, "No hay parlante ni auriculares.",
                  "Conectá un micrófono o auriculares y revisá los permisos de micrófono del "
                  "sistema.",
                  HealthAction::audio}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// Uses one error, two warnings and two fine checks, so that both the grouping by level and the
// order inside a group are visible.
TEST(HealthChecks, ProblemsFirstErrorsBeforeWarningsThenTheRestInBaseOrder) {
  HealthInputs in = allFine();
  // Makes Audio an error, and it jumps from last in the base order to first. The two changes after
  // it are warnings and keep their base order, lines before notifications.
  in.devices = std::vector<AudioDevice>{};
  in.accounts.clear();
  in.notificationsEnabled = false;
  const auto checks = buildHealthChecks(in);
  EXPECT_THAT(titles(checks),
              ElementsAre("Audio", "Líneas", "Notificaciones", "Motor SIP", "Contraseñas SIP"));
  // Counts checks that are not ok: 1 error plus 2 warnings gives 3. Missing microphone and missing
  // speaker are one check, so they count once.
  EXPECT_EQ(healthSummary(checks), "3 cosas para revisar");

  // The untouched baseline shows the base order itself, with nothing moved by level.
  EXPECT_THAT(titles(buildHealthChecks(allFine())),
              ElementsAre("Motor SIP", "Líneas", "Contraseñas SIP", "Notificaciones", "Audio"));
}

// Steps through none, one and two, since each has its own wording: a fixed sentence, the singular
// "cosa" and the plural "cosas".
TEST(HealthChecks, SummaryCountsWhatIsNotFine) {
  HealthInputs in = allFine();
  EXPECT_EQ(healthSummary(buildHealthChecks(in)), "Todo en orden");
  in.plainStorage = true;
  EXPECT_EQ(healthSummary(buildHealthChecks(in)), "1 cosa para revisar");
  // Added on top of the plain storage set above, so an error and a warning count the same: 1 + 1 =
  // 2.
  in.engine = {SipEngineStatus::State::failed, "x"};
  EXPECT_EQ(healthSummary(buildHealthChecks(in)), "2 cosas para revisar");
}

TEST(HealthChecks, ReportLineHasTheLevelInCapitalsAndOneLineDetail) {
  // The report keeps one line per check, so the line break inside the detail has to become " / ";
  // left in, it would split the entry in two.
  EXPECT_EQ(healthLine({"Líneas", HealthLevel::warning, "0 de 1 registradas. 1 con\nRecepción"}),
            "WARNING Líneas: 0 de 1 registradas. 1 con / Recepción");
  EXPECT_EQ(healthLine({"Audio", HealthLevel::ok, "1 micrófono, 1 de salida"}),
            "OK Audio: 1 micrófono, 1 de salida");
  // Built without fix or action, like the two above: the line carries the level, the title and the
  // detail.
  EXPECT_EQ(healthLine({"Motor SIP", HealthLevel::error, "x"}), "ERROR Motor SIP: x");
}

// These words are visible on the screen, and the switch over levels and actions is covered value
// by value for those used in the checks above.
TEST(HealthChecks, LevelBadgesAndActionButtons) {
  EXPECT_STREQ(badgeTextOf(HealthLevel::ok), "Bien");
  EXPECT_STREQ(badgeTextOf(HealthLevel::warning), "Revisar");
  EXPECT_STREQ(badgeTextOf(HealthLevel::error), "No anda");
  EXPECT_STREQ(buttonTextOf(HealthAction::notificationSettings), "Notificaciones de la app");
  EXPECT_STREQ(buttonTextOf(HealthAction::osNotificationSettings), "Abrir ajustes del sistema");
  EXPECT_STREQ(buttonTextOf(HealthAction::useKeychain), "Volver al llavero");
  EXPECT_STREQ(buttonTextOf(HealthAction::accounts), "Ver cuentas");
  EXPECT_STREQ(buttonTextOf(HealthAction::audio), "Ver audio");
}

TEST(HealthChecks, WhatCannotBeSavedShowsLastAsAnErrorOnlyWhileItStands) {
  HealthInputs in = allFine();
  in.dataFolder = "/home/ana/.local/share/tavrin_connect";
  // Two areas share a cause and the third has its own, to show that the detail groups by cause and
  // not by area: settings and history are joined with "ni" in one sentence, and contacts gets
  // another.
  in.writeProblems = {{StoreArea::settings, VelkiraWriteCause::diskFull},
                      {StoreArea::history, VelkiraWriteCause::diskFull},
                      {StoreArea::contacts, VelkiraWriteCause::noPermission}};
  const auto checks = buildHealthChecks(in);
  // The extra check comes first here because it is the sole error; the other five follow in their
  // base order.
  EXPECT_THAT(titles(checks), ElementsAre("Carpeta de datos", "Motor SIP", "Líneas",
                                          "Contraseñas SIP", "Notificaciones", "Audio"));
  const HealthCheck data = checkNamed(checks, "Carpeta de datos");
  EXPECT_EQ(data.level, HealthLevel::error);
  // One line for each cause, in the order the problems came, then a closing line on what is kept
  // and what is lost on exit.
  EXPECT_EQ(data.detail,
            "No queda espacio en el disco de la carpeta de datos: no se guardan los ajustes ni el "
            "historial de llamadas.\n"
            "No hay permiso para escribir en la carpeta de datos: no se guarda la agenda.\n"
            "Lo guardado antes quedó como estaba; lo que cambió desde entonces vale solo hasta "
            "que cierres el programa.");
  // Two causes stand, but the fix is that of the first, the full disk, with the folder's path
  // written in so the operator knows which disk to free.
  EXPECT_EQ(data.fix, "Liberá espacio en el disco de /home/ana/.local/share/tavrin_connect. El "
                      "aviso se va solo en cuanto se vuelva a guardar algo.");
  // Three areas and two causes still make one check, so the summary counts one.
  EXPECT_EQ(healthSummary(checks), "1 cosa para revisar");

  // Errors keep the base order: the engine's first, the folder's last.
  in.engine = {SipEngineStatus::State::failed, "x"};
  EXPECT_THAT(titles(buildHealthChecks(in)),
              ElementsAre("Motor SIP", "Carpeta de datos", "Líneas", "Contraseñas SIP",
                          "Notificaciones", "Audio"));

  // Replaces the list with a single area, which must give a sentence without "ni". The engine is
  // still failed from above, but the check is looked up by title, so its position does not matter.
  in.writeProblems = {{StoreArea::history, VelkiraWriteCause::folderGone}};
  EXPECT_EQ(checkNamed(buildHealthChecks(in), "Carpeta de datos").detail,
            "La carpeta de datos ya no está (se borró o se movió): no se guarda el historial de "
            "llamadas.\n"
            "Lo guardado antes quedó como estaba; lo que cambió desde entonces vale solo hasta "
            "que cierres el programa.");

  in.writeProblems.clear();
  // Five and not six: with no problems the folder's check is left out altogether instead of being
  // shown as ok. The failed engine still has its own entry, so it does not change the count.
  EXPECT_EQ(buildHealthChecks(in).size(), 5u) << "gone once the writes succeed";
}
