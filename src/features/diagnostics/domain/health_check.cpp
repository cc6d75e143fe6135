#include "src/features/diagnostics/domain/health_check.h"

#include <algorithm>

namespace tavrin {

namespace {

std::string joined(const std::vector<std::string>& lines, const std::string& separator) {
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i) out += separator;
    out += lines[i];
  }
  return out;
}

RegistrationState registrationOf(const OrderedMap<RegistrationState>& map, const std::string& id) {
  const auto it = map.find(id);
  return it == map.end() ? RegistrationState::unregistered() : it->second;
}

HealthCheck engineCheck(const SipEngineStatus& engine) {
  using State = SipEngineStatus::State;
  switch (engine.state) {
    case State::running:
      return {"Motor SIP", HealthLevel::ok, "liblinphone listo"};
    case State::failed:
      return {"Motor SIP", HealthLevel::error,
              engine.error.value_or("liblinphone no pudo arrancar"),
              "Reinstalá la app o revisá que liblinphone esté en su carpeta (la variable "
              "TAVRIN_LINPHONE_FRAMEWORKS la cambia). Sin el motor no se registran líneas ni "
              "hay llamadas."};
    case State::closed:
      return {"Motor SIP", HealthLevel::error, "El motor SIP ya se cerró.",
              "Cerrá la app y volvé a abrirla."};
    case State::idle:
      break;
  }
  return {"Motor SIP", HealthLevel::warning, "Todavía no arrancó.",
          "Volvé a revisar con el botón de arriba; si sigue, exportá el log."};
}

// While the vault cannot be read the passwords are not lost: waiting, not
// typing them again, is what mends it.
constexpr const char* kSilentKeyringAdvice =
    "Esperá a que el llavero del sistema arranque (suele tardar al iniciar sesión): las líneas se "
    "registran solas cuando responde. Las contraseñas no se perdieron: no hace falta volver a "
    "cargarlas.";
constexpr const char* kNoKeyringAdvice =
    "Editá cada línea, cargá su contraseña y elegí \"Guardar sin cifrar\" para guardarlas en un "
    "archivo; o instalá y activá un llavero (gnome-keyring o KWallet), iniciá sesión de nuevo y "
    "cargalas ahí.";
constexpr const char* kStoppedKeyringAdvice =
    "Esperá a que el llavero del sistema arranque (suele tardar al iniciar sesión): las líneas se "
    "registran solas cuando arranca, sin volver a cargar las contraseñas. Si no lo vas a usar, "
    "editá cada línea, cargá su contraseña y elegí \"Guardar sin cifrar\".";
constexpr const char* kLockedKeyringAdvice =
    "Desbloqueá el llavero del sistema: las líneas se registran solas. Las contraseñas no se "
    "perdieron: no hace falta volver a cargarlas.";
constexpr const char* kUnreadableFileAdvice =
    "Revisá el archivo de contraseñas o reemplazalo por una copia de respaldo: quedó como estaba. "
    "No hace falta volver a cargar las contraseñas.";

HealthCheck linesCheck(const HealthInputs& in) {
  if (in.accounts.empty()) {
    return {"Líneas", HealthLevel::warning, "Todavía no hay ninguna cuenta.",
            "Agregá una cuenta SIP con su central.", HealthAction::accounts};
  }
  const std::size_t n = in.accounts.size();
  std::size_t registered = 0;
  std::vector<std::string> failed;
  std::vector<std::string> unregistered;
  bool anyWithoutPassword = false;
  bool anyWaiting = false;
  const bool fileUnreadable = in.plainStorage && in.vaultUnreadable;
  for (const SipAccountModel& model : in.accounts) {
    const SipAccount& account = model.account();
    const RegistrationState state = registrationOf(in.registrations, account.id);
    switch (state.status) {
      case RegistrationStatus::registered:
        ++registered;
        break;
      case RegistrationStatus::failed:
        failed.push_back(account.title() + ": " + state.message.value_or("error"));
        break;
      case RegistrationStatus::unregistered:
        if (model.autoRegister()) {
          std::string entry = account.title();
          if (in.withoutPassword.count(account.id)) {
            // A vault that cannot be read is no missing password: its lines
            // wait. So do those whose passwords may be in the keyring's copy.
            const bool inCopy = in.keyringCopyLeft && in.waitingForCopy.count(account.id);
            if (!in.vaultUnreadable && !inCopy) {
              entry += ": no hay contraseña guardada";
              anyWithoutPassword = true;
            } else {
              entry += fileUnreadable ? ": no se pudo leer el archivo de contraseñas"
                       : inCopy ? ": su contraseña sigue en el llavero del sistema, que no responde"
                       : in.keyringAbsent  ? ": no hay llavero del sistema en este escritorio"
                       : in.keyringStopped ? ": espera a que arranque el llavero del sistema"
                       : in.keyringLocked  ? ": el llavero del sistema está bloqueado"
                                           : ": el llavero del sistema no responde";
              anyWaiting = true;
            }
          }
          unregistered.push_back(std::move(entry));
        }
        break;
      case RegistrationStatus::registering:
        break;
    }
  }
  std::string unregisteredPart;
  if (!unregistered.empty()) {
    unregisteredPart = std::to_string(unregistered.size()) + " con registro automático " +
                       (unregistered.size() == 1 ? "quedó" : "quedaron") + " sin registrar:\n" +
                       joined(unregistered, "\n");
  }
  if (!failed.empty()) {
    std::string detail = std::to_string(failed.size()) + " de " + std::to_string(n) + " no se " +
                         (failed.size() == 1 ? "pudo" : "pudieron") + " registrar:\n" +
                         joined(failed, "\n");
    if (!unregisteredPart.empty()) detail += "\n" + unregisteredPart;
    return {"Líneas", HealthLevel::error, std::move(detail),
            "Revisá que llegues a la central (VPN conectada), el host y el puerto de la central, "
            "el interno y la contraseña. \"Sin respuesta de la central\" suele ser red o VPN; "
            "\"403\" o \"401\", la contraseña.",
            HealthAction::accounts};
  }
  if (!unregistered.empty()) {
    return {"Líneas", HealthLevel::warning,
            std::to_string(registered) + " de " + std::to_string(n) + " registradas. " +
                unregisteredPart,
            anyWaiting
                ? std::string(fileUnreadable                            ? kUnreadableFileAdvice
                              : in.vaultUnreadable && in.keyringAbsent  ? kNoKeyringAdvice
                              : in.vaultUnreadable && in.keyringStopped ? kStoppedKeyringAdvice
                              : in.vaultUnreadable && in.keyringLocked  ? kLockedKeyringAdvice
                                                                        : kSilentKeyringAdvice)
            : anyWithoutPassword
                ? "Editá la línea en Cuentas y volvé a cargar la contraseña: sin ella no se "
                  "registra al abrir la app. Pasa si se borró o se cambió el llavero del sistema."
                : "Registralas desde Cuentas. Si al registrar fallan, acá vas a ver el motivo.",
            HealthAction::accounts};
  }
  return {
      "Líneas", HealthLevel::ok,
      std::to_string(registered) + " de " + std::to_string(n) + " registradas, ninguna con error"};
}

HealthCheck passwordsCheck(const HealthInputs& in) {
  const bool plainStorage = in.plainStorage;
  const bool vaultUnreadable = in.vaultUnreadable;
  const bool keyringLocked = in.keyringLocked;
  const bool keyringCopyLeft = in.keyringCopyLeft;
  // Nothing of this folder's is kept in a keyring, and there is none here:
  // nothing was lost, there is only nowhere to keep them encrypted.
  if (vaultUnreadable && !plainStorage && in.keyringAbsent) {
    return {"Contraseñas SIP", HealthLevel::warning,
            "No hay llavero del sistema en este escritorio: no hay dónde guardar las contraseñas "
            "cifradas.",
            std::string(kNoKeyringAdvice)};
  }
  if (vaultUnreadable && !plainStorage && in.keyringStopped) {
    return {"Contraseñas SIP", HealthLevel::warning,
            "El llavero del sistema no está en marcha todavía: las contraseñas guardadas ahí "
            "llegan cuando arranque, y sus líneas se registran solas.",
            std::string(kStoppedKeyringAdvice)};
  }
  if (vaultUnreadable && !plainStorage && keyringLocked) {
    return {"Contraseñas SIP", HealthLevel::error,
            "El llavero del sistema está bloqueado: las contraseñas guardadas ahí no se pueden "
            "leer y sus líneas no se registran.",
            std::string(kLockedKeyringAdvice)};
  }
  if (vaultUnreadable && !plainStorage) {
    return {"Contraseñas SIP", HealthLevel::error,
            "El llavero del sistema no responde: las contraseñas guardadas ahí no se pueden leer "
            "y sus líneas no se registran.",
            std::string(kSilentKeyringAdvice)};
  }
  if (vaultUnreadable) {
    return {"Contraseñas SIP", HealthLevel::error,
            "No se pudo leer el archivo de contraseñas (se guardan SIN CIFRAR en esta "
            "computadora): sus líneas no se registran.",
            std::string(kUnreadableFileAdvice)};
  }
  if (plainStorage) {
    return {"Contraseñas SIP", HealthLevel::warning,
            std::string("Se guardan SIN CIFRAR en un archivo de esta computadora.") +
                (keyringCopyLeft ? std::string("\n") + kHealthKeyringCopyLeft : std::string()),
            "Instalá y activá un llavero (gnome-keyring o KWallet; en Ubuntu, el paquete "
            "gnome-keyring), iniciá sesión de nuevo y volvé al llavero.",
            HealthAction::useKeychain};
  }
  if (in.keyringGoneSinceRead) {
    return {"Contraseñas SIP", HealthLevel::warning,
            "En el llavero del sistema, que dejó de estar en marcha: las contraseñas ya leídas "
            "siguen en uso, pero no se pueden guardar cambios.",
            "Esperá a que el llavero del sistema vuelva, o editá la línea y elegí \"Guardar sin "
            "cifrar\"."};
  }
  return {"Contraseñas SIP", HealthLevel::ok, "En el llavero del sistema"};
}

HealthCheck notificationsCheck(bool enabled, std::optional<VelkiraOsNotificationStatus> os) {
  using Os = VelkiraOsNotificationStatus;
  if (!enabled) {
    return {"Notificaciones", HealthLevel::warning,
            "Están apagadas en la app: las entrantes solo se ven con la app a la vista.",
            "Activalas en Ajustes → Notificaciones del sistema.",
            HealthAction::notificationSettings};
  }
  if (os == Os::blocked) {
    return {"Notificaciones", HealthLevel::warning,
            "El sistema operativo las tiene bloqueadas para la app.",
            "Permitilas en la configuración de notificaciones del sistema.",
            HealthAction::osNotificationSettings};
  }
  if (os == Os::silenced) {
    return {"Notificaciones", HealthLevel::warning,
            "El sistema las recibe pero no las muestra en pantalla.",
            "Revisá que la app pueda mostrar avisos y que no esté activo \"No molestar\".",
            HealthAction::osNotificationSettings};
  }
  if (os == Os::noService) {
    return {"Notificaciones", HealthLevel::warning,
            "No hay servicio de notificaciones (en Linux, falta la sesión de D-Bus o un servidor "
            "de notificaciones). La app sigue andando sin ellas.",
            "Usá un escritorio con notificaciones (GNOME, KDE, XFCE...) o instalá un servidor "
            "como dunst o notification-daemon."};
  }
  return {"Notificaciones", HealthLevel::ok, "Activas"};
}

HealthCheck audioCheck(const std::optional<std::vector<AudioDevice>>& devices) {
  if (!devices) {
    return {"Audio", HealthLevel::warning, "No se pudieron listar los dispositivos.",
            "Volvé a revisar con el botón de arriba; si sigue, exportá el log.",
            HealthAction::audio};
  }
  const auto inputs = std::count_if(devices->begin(), devices->end(),
                                    [](const AudioDevice& d) { return d.canRecord; });
  const auto outputs = std::count_if(devices->begin(), devices->end(),
                                     [](const AudioDevice& d) { return d.canPlay; });
  if (inputs > 0 && outputs > 0) {
    return {"Audio", HealthLevel::ok,
            std::to_string(inputs) + " " + (inputs == 1 ? "micrófono" : "micrófonos") + ", " +
                std::to_string(outputs) + " de salida"};
  }
  std::vector<std::string> missing;
  if (inputs == 0) missing.push_back("No hay micrófono.");
  if (outputs == 0) missing.push_back("No hay parlante ni auriculares.");
  return {"Audio", HealthLevel::error, joined(missing, " "),
          "Conectá un micrófono o auriculares y revisá los permisos de micrófono del sistema.",
          HealthAction::audio};
}

const char* areaName(StoreArea area) {
  switch (area) {
    case StoreArea::settings:
      return "los ajustes";
    case StoreArea::history:
      return "el historial de llamadas";
    case StoreArea::contacts:
      return "la agenda";
    case StoreArea::lines:
      return "las líneas";
  }
  return "los ajustes";
}

std::string capitalized(std::string text) {
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 32);
  return text;
}

std::string dataFolderAdvice(VelkiraWriteCause cause, const std::string& folder) {
  const std::string where = folder.empty() ? std::string("la carpeta de datos") : folder;
  constexpr const char* kClears = " El aviso se va solo en cuanto se vuelva a guardar algo.";
  switch (cause) {
    case VelkiraWriteCause::diskFull:
      return "Liberá espacio en el disco de " + where + "." + kClears;
    case VelkiraWriteCause::readOnly:
    case VelkiraWriteCause::noPermission:
      return "Revisá que se pueda escribir en " + where +
             " (sus permisos, y que su disco no esté montado como solo lectura)." + kClears;
    case VelkiraWriteCause::folderGone:
      return "Devolvé la carpeta " + where + " a su lugar: mientras no esté no se guarda nada." +
             kClears;
    case VelkiraWriteCause::locked:
      return "Cerrá la otra copia del programa que use " + where + "." + kClears;
    case VelkiraWriteCause::damaged:
      return "Reemplazá la base de datos dañada de " + where + " por una copia de respaldo.";
    case VelkiraWriteCause::cannotOpen:
    case VelkiraWriteCause::diskError:
      break;
  }
  return "Revisá el disco de " + where + " y exportá el log de la sesión." + kClears;
}

// One line per cause: "No queda espacio en el disco de la carpeta de datos:
// no se guardan los ajustes ni el historial de llamadas."
HealthCheck dataFolderCheck(const std::vector<StoreWriteProblem>& problems,
                            const std::string& folder) {
  std::vector<VelkiraWriteCause> causes;
  for (const StoreWriteProblem& p : problems) {
    if (std::find(causes.begin(), causes.end(), p.cause) == causes.end()) causes.push_back(p.cause);
  }
  std::vector<std::string> lines;
  for (VelkiraWriteCause cause : causes) {
    std::vector<std::string> areas;
    bool plural = false;
    for (const StoreWriteProblem& p : problems) {
      if (p.cause != cause) continue;
      areas.push_back(areaName(p.area));
      plural = plural || p.area == StoreArea::settings || p.area == StoreArea::lines;
    }
    plural = plural || areas.size() > 1;
    std::string list;
    for (std::size_t i = 0; i < areas.size(); ++i) {
      if (i) list += i + 1 == areas.size() ? " ni " : ", ";
      list += areas[i];
    }
    lines.push_back(capitalized(velkiraWriteCauseText(cause)) + ": no se " +
                    (plural ? "guardan " : "guarda ") + list + ".");
  }
  lines.push_back(
      "Lo guardado antes quedó como estaba; lo que cambió desde entonces vale solo hasta que "
      "cierres el programa.");
  return {kDataFolderCheckTitle, HealthLevel::error, joined(lines, "\n"),
          dataFolderAdvice(causes.front(), folder)};
}

}  // namespace

const char* nameOf(HealthLevel level) {
  switch (level) {
    case HealthLevel::ok:
      return "ok";
    case HealthLevel::warning:
      return "warning";
    case HealthLevel::error:
      return "error";
  }
  return "ok";
}

const char* badgeTextOf(HealthLevel level) {
  switch (level) {
    case HealthLevel::ok:
      return "Bien";
    case HealthLevel::warning:
      return "Revisar";
    case HealthLevel::error:
      return "No anda";
  }
  return "Bien";
}

const char* buttonTextOf(HealthAction action) {
  switch (action) {
    case HealthAction::notificationSettings:
      return "Notificaciones de la app";
    case HealthAction::osNotificationSettings:
      return "Abrir ajustes del sistema";
    case HealthAction::useKeychain:
      return "Volver al llavero";
    case HealthAction::accounts:
      return "Ver cuentas";
    case HealthAction::audio:
      return "Ver audio";
  }
  return "";
}

std::vector<HealthCheck> buildHealthChecks(const HealthInputs& inputs) {
  std::vector<HealthCheck> base{
      engineCheck(inputs.engine), linesCheck(inputs), passwordsCheck(inputs),
      notificationsCheck(inputs.notificationsEnabled, inputs.osStatus), audioCheck(inputs.devices)};
  if (!inputs.writeProblems.empty()) {
    base.push_back(dataFolderCheck(inputs.writeProblems, inputs.dataFolder));
  }
  std::vector<HealthCheck> out;
  for (HealthLevel level : {HealthLevel::error, HealthLevel::warning, HealthLevel::ok}) {
    for (const HealthCheck& check : base) {
      if (check.level == level) out.push_back(check);
    }
  }
  return out;
}

std::string healthSummary(const std::vector<HealthCheck>& checks) {
  const auto n = std::count_if(checks.begin(), checks.end(),
                               [](const HealthCheck& c) { return c.level != HealthLevel::ok; });
  if (n == 0) return "Todo en orden";
  if (n == 1) return "1 cosa para revisar";
  return std::to_string(n) + " cosas para revisar";
}

std::string healthLine(const HealthCheck& check) {
  std::string level = nameOf(check.level);
  for (char& c : level) c = static_cast<char>(c - 'a' + 'A');
  std::string detail;
  for (char c : check.detail) {
    if (c == '\n') {
      detail += " / ";
    } else {
      detail += c;
    }
  }
  return level + " " + check.title + ": " + detail;
}

}  // namespace tavrin
