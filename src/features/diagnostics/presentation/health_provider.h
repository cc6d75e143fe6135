#pragma once
// healthChecksProvider: the health checks, computed while something watches
// them (the status screen, the settings screen's summary, a report being
// built) and discarded afterwards, so every opening computes afresh.
//
// While it exists it computes again when the accounts, the password storage
// mode or the engine change (the provider is rebuilt), when the registrations
// change (other changes of the call state do not count), when what cannot be
// saved changes (storeWriteHealthProvider's problems), and on request
// (refresh: the screen's button, a return to the foreground).
//
// Gathering, in this order: the system's notification status (an error gives
// none), the engine's devices rescanned (an error gives none; this is also
// what opens the library when nothing has yet, so the engine's status read
// right after is a real one), then, one after another, the saved password of
// every automatic line that is unregistered. Any other error fails the
// computation.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/async/task.h"
#include "platform/state/container.h"
#include "platform/state/notifier.h"
#include "src/features/diagnostics/domain/health_check.h"
#include "velkira/src/notifications/velkira_os_notification_status.h"

namespace tavrin {

// How long the checks wait for the keyring to give the passwords before they
// tell it as a keyring that does not answer.
inline constexpr int kHealthKeyringWaitMs = 3000;

struct HealthChecksState {
  enum class Phase { computing, ready, failed };

  Phase phase = Phase::computing;
  // The result, while ready.
  std::vector<HealthCheck> checks{};
  // Why the computation failed, while failed.
  std::string error{};
  // While computing again at the screen's own request: the summary before,
  // which stays on screen until the new result arrives.
  std::optional<std::string> previousSummary{};

  bool operator==(const HealthChecksState&) const = default;
};

// What the checks ask the desktop; tests replace it.
struct HealthEnvironment {
  std::function<platform::Task<VelkiraOsNotificationStatus>()> osStatus;
  std::function<bool()> notificationsEnabled;
};

// VelkiraSystemNotifications' status and global switch.
HealthEnvironment systemHealthEnvironment();

inline const platform::state::Provider<HealthEnvironment> healthEnvironmentProvider{
    "healthEnvironmentProvider", [](platform::state::Ref&) { return systemHealthEnvironment(); }};

class HealthChecksNotifier : public platform::state::Notifier<HealthChecksState> {
 public:
  explicit HealthChecksNotifier(platform::state::Container& container);

  // Starts the first computation. Called once, by the provider.
  void start();

  // The checks of the computation running now (or of the last one); fails
  // with its error.
  platform::Task<std::vector<HealthCheck>> checks() const { return current_; }

  // Discards the result and computes again. keepSummary: the request comes
  // from the screen that shows the summary, which keeps it until the result.
  void refresh(bool keepSummary = true);

 private:
  static platform::Task<std::vector<HealthCheck>> compute(platform::state::Container& container);
  void finish(int generation, const platform::Task<std::vector<HealthCheck>>& task);

  platform::state::Container& container_;
  int generation_ = 0;
  platform::Task<std::vector<HealthCheck>> current_;
};

std::shared_ptr<HealthChecksNotifier> createHealthChecks(platform::state::Ref& ref);

inline const platform::state::NotifierProvider<HealthChecksNotifier> healthChecksProvider{
    "healthChecksProvider", [](platform::state::Ref& ref) { return createHealthChecks(ref); },
    /*autoDispose=*/true};

// The text of an error as the operator reads it (an engine error's message).
std::string healthErrorText(std::exception_ptr error);

}  // namespace tavrin
