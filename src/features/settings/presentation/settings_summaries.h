#pragma once
// The second lines of the settings screen's tiles and switches: what each
// says about the current state. Pure, so every count and plural is tested
// without a display.
#include <optional>
#include <string>

#include "src/features/audio/domain/audio_settings.h"
#include "src/features/audio/domain/ringtone.h"
#include "src/features/autoanswer/domain/auto_answer.h"
#include "src/features/diagnostics/presentation/health_provider.h"
#include "src/features/lines/data/line_modes_repository.h"
#include "velkira/src/notifications/velkira_os_notification_status.h"

namespace tavrin::settings_summaries {

// "Todavía no hay cuentas", or "3 cuentas en 1 central".
std::string accounts(int accountCount, int centralCount);
// "2 grabaciones · general: Feriado", "1 grabación, sin general", or the
// fixed hint when there is none.
std::string greetings(const GreetingLibrary& library);
// "En la fila: Llamar desde esta línea, No molestar", or "Todas en el menú ⋮".
std::string lineActions(const LineActionSet& visible);
// "General: Automático · 2 perfiles · Timbre: Notas optimistas".
std::string audio(const AudioSettings& settings, const RingtoneCascade& ringtones);
// "Revisando...", the checks' summary with the log hint, or the fixed failure line.
std::string health(const HealthChecksState& state);

struct NotificationsLine {
  std::string text;
  bool warning = false;  // the desktop hides them: a crossed-out bell
};
NotificationsLine notifications(std::optional<VelkiraOsNotificationStatus> status);

// A switch's second line for its two values.
struct SwitchTexts {
  const char* title;
  const char* on;
  const char* off;
  const char* lineFor(bool value) const { return value ? on : off; }
};
extern const SwitchTexts kOneAtATime;
extern const SwitchTexts kKeyTone;
extern const SwitchTexts kEchoCancellation;
extern const SwitchTexts kCloseToTray;
extern const SwitchTexts kMinimizeToTray;

// "120 ms (por defecto)" for the default size, else "60 ms".
std::string jitterBufferLabel(int milliseconds);

}  // namespace tavrin::settings_summaries
