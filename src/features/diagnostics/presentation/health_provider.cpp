#include "src/features/diagnostics/presentation/health_provider.h"

#include "platform/async/clock.h"
#include "platform/core/debug.h"
#include "src/features/account/data/account_repository.h"
#include "src/features/account/presentation/accounts_notifier.h"
#include "src/features/account/presentation/keyring_state_notifier.h"
#include "src/features/account/presentation/password_storage.h"
#include "src/features/call/data/sip_engine_provider.h"
#include "src/features/call/presentation/sip_controller.h"
#include "src/features/diagnostics/data/store_write_health_notifier.h"
#include "tavrin_sip/src/sip_exception.h"
#include "velkira/src/data/drivers/sqlite/sqlite_factory_io.h"
#include "velkira/src/notifications/velkira_system_notifications.h"

namespace tavrin {

namespace {

// Whether the task finished within ms; it goes on either way.
platform::Task<bool> finishedWithin(platform::Task<bool> task, int ms) {
  platform::Completer<bool> done;
  task.onDone([done]() mutable {
    if (!done.isCompleted()) done.complete(true);
  });
  platform::Timer bound = platform::Timer::once(ms, [done]() mutable {
    if (!done.isCompleted()) done.complete(false);
  });
  auto waiting = done.task();
  co_return co_await waiting;
}

}  // namespace

HealthEnvironment systemHealthEnvironment() {
  return {[] { return VelkiraSystemNotifications::osStatus(); },
          [] { return VelkiraSystemNotifications::globalEnabled(); }};
}

std::string healthErrorText(std::exception_ptr error) {
  try {
    if (error) std::rethrow_exception(error);
  } catch (const SipException& e) {
    return e.message();
  } catch (...) {
    return platform::describeException(std::current_exception());
  }
  return "";
}

HealthChecksNotifier::HealthChecksNotifier(platform::state::Container& container)
    : Notifier(HealthChecksState{}), container_(container) {}

void HealthChecksNotifier::start() {
  const int generation = ++generation_;
  current_ = compute(container_);
  finish(generation, current_);
}

void HealthChecksNotifier::refresh(bool keepSummary) {
  HealthChecksState next;
  if (keepSummary) {
    if (state().phase == HealthChecksState::Phase::ready) {
      next.previousSummary = healthSummary(state().checks);
    } else if (state().phase == HealthChecksState::Phase::failed) {
      next.previousSummary = "No se pudo revisar: " + state().error;
    } else {
      next.previousSummary = state().previousSummary;
    }
  }
  setState(std::move(next));
  start();
}

void HealthChecksNotifier::finish(int generation,
                                  const platform::Task<std::vector<HealthCheck>>& task) {
  std::weak_ptr<HealthChecksNotifier> weak =
      std::static_pointer_cast<HealthChecksNotifier>(shared_from_this());
  task.onDone([weak, generation, task] {
    const std::exception_ptr error = task.error();  // observed here, whoever else waits
    auto self = weak.lock();
    if (!self || !self->mounted() || generation != self->generation_) return;
    HealthChecksState next;
    if (error) {
      next.phase = HealthChecksState::Phase::failed;
      next.error = healthErrorText(error);
    } else {
      next.phase = HealthChecksState::Phase::ready;
      next.checks = task.result();
    }
    self->setState(std::move(next));
  });
}

platform::Task<std::vector<HealthCheck>> HealthChecksNotifier::compute(
    platform::state::Container& container) {
  // Everything the container gives is taken now: it may be gone by the time
  // the waits below end.
  HealthInputs inputs;
  inputs.accounts = container.read(accountsProvider);
  const auto& registrations = container.read(sipControllerProvider).registrations;
  inputs.registrations.insert(registrations.begin(), registrations.end());
  inputs.plainStorage = container.read(plainPasswordStorageProvider);
  const std::shared_ptr<SipEngine> engine = container.read(sipEngineProvider);
  const std::shared_ptr<AccountRepository> repository = container.read(accountRepositoryProvider);
  const HealthEnvironment environment = container.read(healthEnvironmentProvider);
  inputs.notificationsEnabled = environment.notificationsEnabled();
  inputs.writeProblems = container.read(storeWriteHealthProvider).problems;
  inputs.dataFolder = getVelkiraDatabaseFactory().getDatabasesPath();

  try {
    auto asking = environment.osStatus();
    inputs.osStatus = co_await asking;
  } catch (...) {
    inputs.osStatus.reset();
  }
  try {
    auto scanning = engine->audioDevices(true);
    inputs.devices = co_await scanning;
  } catch (...) {
    inputs.devices.reset();
  }
  inputs.engine = engine->status();
  // A keyring that does not answer does not keep the verdict waiting: past
  // the bound its passwords count as not at hand, told as a silent keyring.
  auto answering = finishedWithin(repository->vaultReadable(), kHealthKeyringWaitMs);
  const bool answered = co_await answering;
  // The one state every screen reads: the keyring as the vault last found it.
  const KeyringState keyring = repository->keyringState();
  inputs.vaultUnreadable = !keyring.vaultKnown;
  inputs.keyringAbsent = keyring.reach == KeyringReach::absent;
  inputs.keyringLocked = keyring.reach == KeyringReach::refusing;
  inputs.keyringStopped = keyring.reach == KeyringReach::stopped;
  inputs.keyringGoneSinceRead =
      !inputs.plainStorage && keyring.vaultKnown &&
      (keyring.reach == KeyringReach::stopped || keyring.reach == KeyringReach::silent);
  // On a desktop without any keyring there is no copy to speak of.
  inputs.keyringCopyLeft = keyring.copyWaiting && !inputs.keyringAbsent;
  for (const SipAccountModel& model : inputs.accounts) {
    if (!model.autoRegister()) continue;
    const auto it = inputs.registrations.find(model.account().id);
    if (it != inputs.registrations.end() && it->second.status != RegistrationStatus::unregistered) {
      continue;
    }
    // Unanswered, a read would wait as long as the keyring: none is at hand.
    std::optional<std::string> password;
    if (answered || keyring.vaultKnown) {
      auto reading = repository->readPassword(model.account().id);
      password = co_await reading;
    }
    if (!password || password->empty()) {
      inputs.withoutPassword.insert(model.account().id);
      if (lineKeyringWait(keyring, model.account().id) == LineKeyringWait::copy) {
        inputs.waitingForCopy.insert(model.account().id);
      }
    }
  }
  co_return buildHealthChecks(inputs);
}

std::shared_ptr<HealthChecksNotifier> createHealthChecks(platform::state::Ref& ref) {
  ref.watch(accountsProvider);
  ref.watch(plainPasswordStorageProvider);
  ref.watch(keyringStateProvider);
  ref.watch(sipEngineProvider);
  auto notifier = std::make_shared<HealthChecksNotifier>(ref.container());
  std::weak_ptr<HealthChecksNotifier> weak = notifier;
  ref.listenSelect(sipControllerProvider, &SipState::registrations,
                   [weak](const auto&, const auto&) {
                     if (auto n = weak.lock(); n && n->mounted()) n->refresh(false);
                   });
  ref.listenSelect(storeWriteHealthProvider, &StoreWriteHealth::problems,
                   [weak](const auto&, const auto&) {
                     if (auto n = weak.lock(); n && n->mounted()) n->refresh(false);
                   });
  notifier->start();
  return notifier;
}

}  // namespace tavrin
