#pragma once
// The health checks: in one look, whether what the softphone needs is in
// order: the SIP engine, the lines' registrations, where the passwords are
// kept, desktop notifications and the sound devices. Each check has a level,
// a sentence, optional advice and an optional fix the status screen offers as
// a button. Pure: the inputs are gathered by healthChecksProvider.
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "src/features/account/domain/sip_account_model.h"
#include "src/features/diagnostics/domain/store_write_problem.h"
#include "tavrin_sip/src/audio_device.h"
#include "tavrin_sip/src/ordered_map.h"
#include "tavrin_sip/src/registration_state.h"
#include "tavrin_sip/src/sip_engine_status.h"
#include "velkira/src/notifications/velkira_os_notification_status.h"

namespace tavrin {

// In this order, which is also the order of severity.
enum class HealthLevel { ok, warning, error };

const char* nameOf(HealthLevel level);       // "warning"
const char* badgeTextOf(HealthLevel level);  // "Bien", "Revisar", "No anda"

enum class HealthAction {
  notificationSettings,
  osNotificationSettings,
  useKeychain,
  accounts,
  audio
};

const char* buttonTextOf(HealthAction action);  // "Ver cuentas"

struct HealthCheck {
  std::string title;
  HealthLevel level = HealthLevel::ok;
  std::string detail;  // may hold line breaks
  std::optional<std::string> fix{};
  std::optional<HealthAction> action{};

  bool operator==(const HealthCheck&) const = default;
};

// "Contraseñas SIP" in the file while the keyring keeps a copy: the detail's
// second line.
inline constexpr const char* kHealthKeyringCopyLeft =
    "Quedó una copia en el llavero del sistema, que no respondía: lo que tenga de líneas sin "
    "contraseña en el archivo pasa al archivo cuando responda, y se borra del llavero.";

// What the checks are built from.
struct HealthInputs {
  std::vector<SipAccountModel> accounts;
  // None when the devices could not be listed.
  std::optional<std::vector<AudioDevice>> devices;
  // Ids of the automatic, unregistered lines that have no saved password.
  std::set<std::string> withoutPassword;
  bool notificationsEnabled = true;
  // None when the system could not be asked.
  std::optional<VelkiraOsNotificationStatus> osStatus;
  bool plainStorage = false;
  // The vault's store did not answer: the lines of withoutPassword are
  // waiting for it, not without a password.
  bool vaultUnreadable = false;
  // ... because the desktop has no keyring service at all: nothing to wait for.
  bool keyringAbsent = false;
  // ... because the keyring is locked: it will not give them.
  bool keyringLocked = false;
  // ... because the keyring this folder keeps them in is not running (yet):
  // they come when it starts.
  bool keyringStopped = false;
  // Read, and the keyring stopped (or stopped answering) since: the
  // passwords at hand stay in use, a change waits for it.
  bool keyringGoneSinceRead = false;
  // In the file, while a keyring that is there still keeps a copy to take in.
  bool keyringCopyLeft = false;
  // The lines of withoutPassword whose passwords that copy may still bring.
  std::set<std::string> waitingForCopy;
  OrderedMap<RegistrationState> registrations;
  SipEngineStatus engine;
  // What cannot be saved now, and the folder it goes to.
  std::vector<StoreWriteProblem> writeProblems{};
  std::string dataFolder{};
};

// The title of the check that shows only while the data folder refuses writes.
inline constexpr const char* kDataFolderCheckTitle = "Carpeta de datos";

// The five checks, those not ok first (errors before warnings, each kind in
// the base order: Motor SIP, Líneas, Contraseñas SIP, Notificaciones, Audio),
// then the ok ones in the base order. While something cannot be saved a sixth,
// "Carpeta de datos", comes last in the base order: it is an error that says
// what is not saved, why and what to do, and it is gone once writes succeed.
std::vector<HealthCheck> buildHealthChecks(const HealthInputs& inputs);

// "Todo en orden", "1 cosa para revisar" or "<n> cosas para revisar".
std::string healthSummary(const std::vector<HealthCheck>& checks);

// The report's line: "WARNING Líneas: <detail with line breaks as " / ">".
std::string healthLine(const HealthCheck& check);

}  // namespace tavrin
