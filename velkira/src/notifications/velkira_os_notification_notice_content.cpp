/*
 * Maps a notification status to the translated text and flags of the notice shown to the user. An
 * empty result means that no notice is to be shown. Texts are looked up on each call by key, with
 * the Spanish literal handed over as the fallback. The two trailing booleans are positional,
 * warning first and offersSettings second, so reordering the struct's fields would silently swap
 * their meaning.
 */
#include "velkira/src/notifications/velkira_os_notification_notice_content.h"

#include "velkira/src/i18n/velkira_i18n.h"

std::optional<VelkiraOsNotificationNoticeContent> VelkiraOsNotificationNoticeContent::of(
    std::optional<VelkiraOsNotificationStatus> status) {
  auto t = [](const char* key, const char* fallback) {
    return VelkiraI18n::translate(key, fallback);
  };
  // No status means the desktop has not been checked yet, which differs from unknown: unknown was
  // checked and still gets the hint below.
  if (!status) return std::nullopt;
  switch (*status) {
    case VelkiraOsNotificationStatus::enabled:
      return std::nullopt;
    case VelkiraOsNotificationStatus::blocked:
      return VelkiraOsNotificationNoticeContent{
          t("notifications.os_blocked_title", "El sistema tiene bloqueadas las notificaciones"),
          t("notifications.os_blocked_body",
            "Aunque estén activas acá, no se van a ver hasta que las permitas en la "
            "configuración de notificaciones del sistema."),
          true, true};
    case VelkiraOsNotificationStatus::silenced:
      return VelkiraOsNotificationNoticeContent{
          t("notifications.os_silenced_title", "El sistema las recibe pero no las muestra"),
          t("notifications.os_silenced_body",
            "Están permitidas con el estilo de aviso \"Ninguno\": quedan en el centro de "
            "notificaciones sin aparecer en pantalla. Elegí \"Banners\" o \"Alertas\"."),
          true, true};
    // Still a warning, but without the settings button: true, false.
    case VelkiraOsNotificationStatus::noService:
      return VelkiraOsNotificationNoticeContent{
          t("notifications.os_no_service_title", "No hay servicio de notificaciones"),
          t("notifications.os_no_service_body",
            "Este escritorio no tiene un servicio que muestre notificaciones: los avisos no se "
            "van a ver."),
          true, false};
    // Leaves the switch for the hint after it, which is no warning yet offers the settings, since
    // the user has to look there to find out.
    case VelkiraOsNotificationStatus::unknown:
      break;
  }
  return VelkiraOsNotificationNoticeContent{
      t("notifications.os_unknown_title", "Si no ves los avisos"),
      t("notifications.os_unknown_body",
        "El sistema no informa si las silenciaste. Revisá \"No molestar\" y las notificaciones "
        "de esta app en la configuración del escritorio, y probalas con el botón de abajo."),
      false, true};
}
