#include "src/features/settings/presentation/settings_summaries.h"

#include "src/features/diagnostics/domain/health_check.h"
#include "src/features/lines/domain/line_mode.h"

namespace tavrin::settings_summaries {
namespace {

std::string counted(int n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

std::string accounts(int accountCount, int centralCount) {
  if (accountCount == 0) return "Todavía no hay cuentas";
  return counted(accountCount, "cuenta", "cuentas") + " en " +
         counted(centralCount, "central", "centrales");
}

std::string greetings(const GreetingLibrary& library) {
  if (library.greetings.empty()) return "Lo que escucha quien llama cuando atiende el contestador";
  std::string out = counted(static_cast<int>(library.greetings.size()), "grabación", "grabaciones");
  if (auto general = library.general()) return out + " · general: " + general->name;
  return out + ", sin general";
}

std::string lineActions(const LineActionSet& visible) {
  std::string joined;
  for (LineAction action : kLineActions) {
    if (!visible.count(action)) continue;
    if (!joined.empty()) joined += ", ";
    joined += labelOf(action);
  }
  if (joined.empty()) return "Todas en el menú ⋮";
  return "En la fila: " + joined;
}

std::string audio(const AudioSettings& settings, const RingtoneCascade& ringtones) {
  std::string out = "General: " + settings.byId(settings.assignment.global()).name;
  if (!settings.profiles.empty()) {
    out += " · " + counted(static_cast<int>(settings.profiles.size()), "perfil", "perfiles");
  }
  const auto& ring = ringtones.global();
  out += " · Timbre: " + (ring ? ringtoneLabel(*ring) : std::string("Notas optimistas"));
  return out;
}

std::string health(const HealthChecksState& state) {
  switch (state.phase) {
    case HealthChecksState::Phase::computing:
      return "Revisando...";
    case HealthChecksState::Phase::ready:
      return healthSummary(state.checks) + " · log de la sesión para exportar";
    case HealthChecksState::Phase::failed:
      break;
  }
  return "Qué no anda, cómo solucionarlo y el log para exportar";
}

NotificationsLine notifications(std::optional<VelkiraOsNotificationStatus> status) {
  const char* why = nullptr;
  if (status == VelkiraOsNotificationStatus::blocked) why = "El sistema las tiene bloqueadas";
  if (status == VelkiraOsNotificationStatus::silenced)
    why = "El sistema no las muestra en pantalla";
  if (status == VelkiraOsNotificationStatus::noService) why = "No hay servicio de notificaciones";
  if (!why) return {"Llamadas entrantes y estado de la cuenta", false};
  return {std::string(why) + ": tocá para ver cómo activarlas", true};
}

const SwitchTexts kOneAtATime{
    "Automáticos: una llamada a la vez",
    "Sí: los automáticos (contestador, autoatender, autocortar, atención silenciosa) atienden "
    "solo sin otra llamada",
    "No: atienden en todas las líneas a la vez"};
const SwitchTexts kKeyTone{"Sonido al marcar",
                           "Sí: cada tecla del Teclado suena, como en un teléfono",
                           "No: el Teclado marca en silencio"};
const SwitchTexts kEchoCancellation{
    "Cancelación de eco",
    "Sí: para parlantes y micrófono de la computadora. Con auriculares no hace falta, y al "
    "empezar la llamada puede cortar el audio mientras se ajusta",
    "No: mejor con auriculares; con parlantes, el otro puede escucharse a sí mismo"};
const SwitchTexts kCloseToTray{
    "Al cerrar la ventana, seguir en la bandeja",
    "Sí: la app sigue con las líneas registradas y recibe llamadas; se abre desde el ícono de la "
    "bandeja y se cierra con \"Salir\"",
    "No: cerrar la ventana cierra la app y desregistra las líneas"};
const SwitchTexts kMinimizeToTray{
    "Al minimizar, ir a la bandeja",
    "Sí: la ventana se oculta y se vuelve a abrir desde el ícono de la bandeja",
    "No: la ventana va al Dock o a la barra de tareas, como siempre"};

std::string jitterBufferLabel(int milliseconds) {
  std::string out = std::to_string(milliseconds) + " ms";
  if (milliseconds == 120) out += " (por defecto)";
  return out;
}

}  // namespace tavrin::settings_summaries
