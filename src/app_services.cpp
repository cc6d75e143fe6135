#include "src/app_services.h"

#include <optional>

#include "src/features/account/presentation/accounts_notifier.h"
#include "src/features/audio/presentation/audio_routing_service.h"
#include "src/features/autoanswer/presentation/auto_answer_service.h"
#include "src/features/call/presentation/sip_controller.h"
#include "src/features/diagnostics/data/startup_warnings_notifier.h"
#include "src/features/history/data/call_history_notifier.h"
#include "src/features/lines/presentation/line_modes_service.h"
#include "src/features/tray/presentation/tray_service.h"
#include "velkira/src/storage/velkira_storage.h"

namespace tavrin {
namespace {

// The settings table could not be loaded (a file that is not a database, a
// damaged one, one the operator may not read): the run goes on with defaults
// in memory and the file is left as it is, so say which one it is.
void reportUnreadableSettings(StartupWarningsNotifier& warnings) {
  const std::optional<VelkiraStorage::LoadFailure> failure = VelkiraStorage::loadFailure();
  if (!failure) return;
  const std::string file = failure->database.empty() ? "(base de ajustes)" : failure->database;
  warnings.reportUnreadableFile(
      file,
      "No se pudo leer el archivo de ajustes " + file +
          ": el programa arrancó sin las líneas, las centrales ni los ajustes guardados en él. "
          "El archivo quedó sin cambios; revisalo o reemplazalo por una copia de respaldo.",
      "Ajustes: " + failure->reason);
}

// The one start of the stored lines in a container: registering them twice
// would send every REGISTER twice.
const platform::state::Provider<platform::Task<void>> storedLinesStartProvider{
    "storedLinesStartProvider",
    [](platform::state::Ref& ref) { return ref.notifier(accountsProvider).bootstrap(); }};

}  // namespace

void wakeAppServices(platform::state::Container& container) {
  reportUnreadableSettings(container.notifier(startupWarningsProvider));
  container.read(callHistoryProvider);
  container.read(autoAnswerServiceProvider);
  container.read(audioRoutingServiceProvider);
  container.read(lineModesServiceProvider);
  container.read(sipControllerProvider);
  container.read(trayServiceProvider);
}

platform::Task<void> startStoredLines(platform::state::Container& container) {
  return container.read(storedLinesStartProvider);
}

platform::Task<void> startAppServices(platform::state::Container& container) {
  wakeAppServices(container);
  return startStoredLines(container);
}

}  // namespace tavrin
