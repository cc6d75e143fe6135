#include "src/features/account/presentation/accounts_notifier.h"

#include <algorithm>
#include <chrono>
#include <set>
#include <utility>

#include "src/features/account/data/account_repository.h"
#include "src/features/call/presentation/sip_controller.h"
#include "src/features/centrals/data/centrals_notifier.h"
#include "src/features/centrals/domain/central_assignment.h"
#include "src/features/diagnostics/data/diagnostic_log.h"

namespace tavrin {

namespace {

long long nowMicros() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

Result<void> noSuchAccount() {
  return Result<void>::err(UnknownFailure(kNoSuchAccount));
}

std::string causeText(const Failure& failure) {
  const FailureCause& cause = failure.cause();
  if (const std::string* text = cause.text()) return *text;
  if (auto error = cause.error()) {
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      return e.what();
    } catch (...) {
      return "Excepción desconocida";
    }
  }
  return "null";
}

}  // namespace

AccountsNotifier::AccountsNotifier(platform::state::Container& container)
    : platform::state::Notifier<std::vector<SipAccountModel>>({}), container_(container) {}

std::shared_ptr<AccountsNotifier> AccountsNotifier::self() {
  return std::static_pointer_cast<AccountsNotifier>(shared_from_this());
}

std::shared_ptr<AccountRepository> AccountsNotifier::repository() {
  return container_.read(accountRepositoryProvider);
}

SipController& AccountsNotifier::controller() {
  return container_.notifier(sipControllerProvider);
}

std::optional<SipAccountModel> AccountsNotifier::byId(const std::string& id) const {
  for (const auto& m : state()) {
    if (m.id() == id) return m;
  }
  return std::nullopt;
}

std::map<std::string, int> AccountsNotifier::countByCentral() const {
  std::map<std::string, int> counts;
  for (const auto& m : state()) {
    if (m.centralId()) ++counts[*m.centralId()];
  }
  return counts;
}

platform::Task<std::optional<std::string>> AccountsNotifier::savedPassword(std::string id) {
  return repository()->readPassword(std::move(id));
}

void AccountsNotifier::put(const SipAccountModel& model) {
  std::vector<SipAccountModel> next = state();
  auto it = std::find_if(next.begin(), next.end(),
                         [&](const SipAccountModel& m) { return m.id() == model.id(); });
  if (it != next.end()) {
    *it = model;
  } else {
    next.push_back(model);
  }
  setState(std::move(next));
}

platform::Task<void> AccountsNotifier::bootstrap() {
  auto keep = self();
  auto loaded = co_await repository()->loadAll();
  std::vector<SipAccountModel> models =
      loaded.valueOrNull().value_or(std::vector<SipAccountModel>{});
  if (!mounted()) co_return;
  setState(models);
  co_await assignMissingCentrals();
  std::vector<SipAccount> toRegister;
  for (const auto& m : models) {
    if (m.autoRegister()) toRegister.push_back(m.account());
  }
  co_await registerAll(std::move(toRegister));
}

platform::Task<void> AccountsNotifier::registerAll(std::vector<SipAccount> accounts) {
  // Every attempt starts before any is awaited, so they run side by side.
  std::vector<platform::Task<void>> running;
  for (auto& account : accounts)
    running.push_back(registerWithSavedPassword(self(), std::move(account)));
  for (auto& task : running) {
    try {
      co_await task;
    } catch (...) {
      // One attempt's trouble never stops the others; SipState shows it.
    }
  }
}

platform::Task<void> AccountsNotifier::registerWithSavedPassword(
    std::shared_ptr<AccountsNotifier> self, SipAccount account) {
  std::optional<std::string> password = co_await self->repository()->readPassword(account.id);
  if (!password || password->empty()) co_return;
  (void)co_await self->controller().connect(std::move(account), std::move(*password));
}

platform::Task<void> AccountsNotifier::setAutoRegister(SipAccountModel model, bool value) {
  if (model.autoRegister() == value) co_return;
  SipAccountModel copy = model.copyWith(std::nullopt, value);
  (void)co_await repository()->save(copy);
  put(copy);
}

platform::Task<Result<void>> AccountsNotifier::connect(std::string id) {
  auto keep = self();
  std::optional<SipAccountModel> model = byId(id);
  if (!model) co_return noSuchAccount();
  std::optional<std::string> password = co_await repository()->readPassword(id);
  if (!password || password->empty()) {
    co_return Result<void>::err(NetworkFailure(kPasswordMissing, "401"));
  }
  co_await setAutoRegister(*model, true);
  co_return co_await controller().connect(model->account(), std::move(*password));
}

platform::Task<Result<void>> AccountsNotifier::disconnect(std::string id) {
  auto keep = self();
  if (std::optional<SipAccountModel> model = byId(id)) co_await setAutoRegister(*model, false);
  co_return co_await controller().disconnect(std::move(id));
}

platform::Task<Result<void>> AccountsNotifier::save(SipAccount account,
                                                    std::optional<std::string> centralId,
                                                    std::optional<std::string> password,
                                                    bool autoRegister) {
  auto keep = self();
  std::optional<SipAccountModel> existing = byId(account.id);
  std::optional<Central> central = container_.notifier(centralsProvider).byId(centralId);
  if (!central) co_return Result<void>::err(UnknownFailure(kNoSuchCentral));
  const SipAccount applied = central->applyTo(account);
  SipAccountModel model(
      applied, autoRegister, central->id,
      existing ? std::optional<VelkiraDateTime>(existing->createdAt()) : std::nullopt);
  // What the line had, to put back if its password cannot be kept.
  std::optional<std::string> before;
  if (existing && password) before = co_await repository()->readPassword(applied.id);
  Result<void> stored = co_await repository()->save(model, password);
  if (const Failure* failure = stored.failure()) {
    logDiagnostic("Error", "No se guardó " + applied.username + "@" + applied.domain + ": " +
                               failure->message() + " (" + causeText(*failure) + ")");
    if (failure->kind() == FailureKind::keychain) {
      // The row was written before the keyring refused the password: take it
      // back, so that a line is never kept (and registered at the next
      // start) without the password it was saved with.
      if (existing) {
        (void)co_await repository()->save(*existing, before.value_or(std::string()));
      } else {
        (void)co_await repository()->remove(applied.id);
      }
    }
    co_return stored;
  }
  put(model);
  if (autoRegister) {
    // No password given keeps the saved one, and that is the one to register with.
    std::optional<std::string> secret = password;
    if (!secret || secret->empty()) secret = co_await repository()->readPassword(applied.id);
    if (!secret || secret->empty())
      co_return Result<void>::err(NetworkFailure(kPasswordMissing, "401"));
    co_return co_await controller().connect(applied, std::move(*secret));
  }
  co_return co_await controller().disconnect(applied.id);
}

platform::Task<Result<void>> AccountsNotifier::remove(std::string id) {
  auto keep = self();
  (void)co_await controller().disconnect(id);
  Result<void> removed = co_await repository()->remove(id);
  if (removed.isSuccess()) {
    std::vector<SipAccountModel> next = state();
    std::erase_if(next, [&](const SipAccountModel& m) { return m.id() == id; });
    setState(std::move(next));
  }
  co_return removed;
}

platform::Task<Result<void>> AccountsNotifier::addTag(std::string id, std::string tag) {
  auto keep = self();
  std::optional<SipAccountModel> model = byId(id);
  if (!model) co_return noSuchAccount();
  const auto& tags = model->account().tags;
  if (std::find(tags.begin(), tags.end(), tag) != tags.end()) co_return Result<void>::ok();
  std::vector<std::string> nextTags = tags;
  nextTags.push_back(std::move(tag));
  SipAccountModel next = model->copyWith(model->account().copyWith(std::move(nextTags)));
  Result<void> stored = co_await repository()->save(next);
  if (stored.isSuccess()) put(next);
  co_return stored;
}

platform::Task<int> AccountsNotifier::applyCentral(Central central) {
  auto keep = self();
  std::vector<SipAccountModel> ofCentral;
  for (const auto& m : state()) {
    if (m.centralId() == central.id) ofCentral.push_back(m);
  }
  int count = 0;
  for (const auto& m : ofCentral) {
    SipAccountModel next(central.applyTo(m.account()), m.autoRegister(), m.centralId(),
                         m.createdAt());
    Result<void> stored = co_await repository()->save(next);
    if (stored.isError()) continue;
    put(next);
    const RegistrationStatus status = controller().state().registrationOf(next.id()).status;
    if (status != RegistrationStatus::unregistered) {
      std::optional<std::string> password = co_await repository()->readPassword(next.id());
      if (password && !password->empty()) {
        (void)co_await controller().connect(next.account(), std::move(*password));
      }
    }
    ++count;
  }
  co_return count;
}

platform::Task<void> AccountsNotifier::assignMissingCentrals() {
  auto keep = self();
  CentralsNotifier& centrals = container_.notifier(centralsProvider);
  co_await centrals.firstLoad();
  if (centrals.loadIncomplete()) {
    // Making centrals now would rewrite a stored list that could not be read
    // whole, and lose the centrals that were not read, with their ids.
    logDiagnostic("Error", "No se asignan centrales: la lista guardada no se pudo leer entera");
    co_return;
  }
  const std::string stamp = std::to_string(nowMicros());
  const CentralAssignment assignment = assignCentrals(
      state(), centrals.state(), [&](int n) { return "pbx-" + stamp + "-" + std::to_string(n); });
  for (const auto& c : assignment.newCentrals) co_await centrals.save(c);
  for (const auto& m : assignment.accounts) {
    Result<void> stored = co_await repository()->save(m);
    if (stored.isSuccess()) put(m);
  }
}

platform::Task<Result<int>> AccountsNotifier::import(std::vector<SipAccountModel> models,
                                                     std::map<std::string, std::string> passwords,
                                                     bool replace) {
  auto keep = self();
  if (replace) {
    const std::vector<SipAccountModel> current = state();
    for (const auto& m : current) {
      Result<void> removed = co_await remove(m.id());
      if (const Failure* failure = removed.failure()) co_return Result<int>::err(*failure);
    }
  }
  for (const auto& imported : models) {
    std::optional<SipAccountModel> existing = byId(imported.id());
    if (existing && controller().state().isRegistered(imported.id())) {
      (void)co_await controller().disconnect(imported.id());
    }
    SipAccountModel model(
        imported.account(), imported.autoRegister(), imported.centralId(),
        existing ? std::optional<VelkiraDateTime>(existing->createdAt()) : std::nullopt);
    std::optional<std::string> password;
    if (auto it = passwords.find(imported.id()); it != passwords.end()) password = it->second;
    Result<void> stored = co_await repository()->save(model, password);
    if (const Failure* failure = stored.failure()) co_return Result<int>::err(*failure);
    put(model);
  }
  co_await assignMissingCentrals();
  std::vector<SipAccount> toRegister;
  for (const auto& m : models) {
    if (m.autoRegister()) toRegister.push_back(m.account());
  }
  co_await registerAll(std::move(toRegister));
  co_return Result<int>::ok(static_cast<int>(models.size()));
}

SipAccount newSipAccount() {
  SipAccount account;
  account.id = "acc-" + std::to_string(nowMicros());
  return account;
}

}  // namespace tavrin
