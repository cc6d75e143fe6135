#include "src/features/account/presentation/accounts_notifier.h"

#include <algorithm>
#include <chrono>
#include <set>
#include <utility>

#include "platform/async/clock.h"
#include "src/features/account/data/account_repository.h"
#include "src/features/account/data/secret_store_error.h"
#include "src/features/account/domain/keyring_texts.h"
#include "src/features/account/presentation/keyring_state_notifier.h"
#include "src/features/call/presentation/sip_controller.h"
#include "src/features/centrals/data/centrals_notifier.h"
#include "src/features/centrals/domain/central_assignment.h"
#include "src/features/diagnostics/data/diagnostic_log.h"
#include "src/features/diagnostics/data/startup_warnings_notifier.h"
#include "velkira/src/storage/velkira_write_cause.h"
#include "velkira/src/storage/velkira_write_health.h"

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

// What stood in the way of a store's operation, as the operator may read it:
// a failure's own message, or the fixed wording of a secret store's error.
// Anything else that was thrown (a database's text) is not quoted.
std::optional<std::string> reasonOf(const FailureCause& cause) {
  const std::exception_ptr error = cause.error();
  if (!error) return std::nullopt;
  // The data folder refused the row: why, in the folder's terms.
  if (const auto refused = velkiraWriteCauseOf(error)) {
    return std::string(velkiraWriteCauseText(*refused));
  }
  try {
    std::rethrow_exception(error);
  } catch (const Failure& f) {
    return f.message();
  } catch (const SecretStoreError& e) {
    return std::string(e.what());
  } catch (...) {
  }
  return std::nullopt;
}

}  // namespace

Failure removalFailureWithReason(const Failure& failure) {
  if (failure.message() != PasswordVault::kDeleteFailedMessage) return failure;
  const std::optional<std::string> reason = reasonOf(failure.cause());
  if (!reason || reason->empty()) return failure;
  const std::string stop = reason->back() == '.' ? " " : ". ";
  return Failure(failure.kind(), failure.message() + ": " + *reason + stop + kRemovalLeftAsItWas,
                 failure.code(), failure.cause());
}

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
  std::vector<std::string> ids;
  for (const auto& m : models) {
    if (!m.autoRegister()) continue;
    toRegister.push_back(m.account());
    ids.push_back(m.id());
  }
  co_await registerAll(std::move(toRegister));
  if (ids.empty() || !mounted()) co_return;
  // A keyring that starts after the program (as it often does at login): the
  // lines whose passwords it holds, or its copy still to come into the file,
  // register as soon as it answers.
  auto readable = repository()->vaultReadable();
  co_await readable;
  if (!mounted()) co_return;
  const KeyringState keyring = repository()->keyringState();
  if (keyring.modeKnown && !keyring.plain && !keyring.vaultKnown) {
    const bool absent = keyring.reach == KeyringReach::absent;
    const bool locked = keyring.reach == KeyringReach::refusing;
    const bool stopped = keyring.reach == KeyringReach::stopped;
    container_.notifier(startupWarningsProvider)
        .reportUnreadableFile(
            kKeyringSilentPlace,
            absent    ? kNoKeyringAtStart
            : stopped ? kKeyringStoppedAtStart
            : locked  ? kKeyringLockedAtStart
                      : kKeyringSilentAtStart,
            absent    ? "Contraseñas: no hay llavero del sistema en la sesión"
            : stopped ? "Contraseñas: el llavero del sistema no estaba en marcha al arrancar"
            : locked  ? "Contraseñas: el llavero del sistema está bloqueado"
                      : "Contraseñas: el llavero del sistema no respondió al arrancar");
  }
  // Those on a desktop that seemed to have no keyring wait too: if one comes
  // after all, with their passwords, they register as the others do.
  for (const auto& id : ids) {
    if (lineKeyringWait(keyring, id) != LineKeyringWait::none) waiting_.insert(id);
  }
  if (waiting_.empty()) co_return;
  watchKeyring();
  registerThoseNoLongerWaiting(container_.read(keyringStateProvider));
}

void AccountsNotifier::watchKeyring() {
  if (keyringWatching_) return;
  keyringWatching_ = true;
  std::weak_ptr<AccountsNotifier> weak = self();
  keyringWatch_ = container_.listen(keyringStateProvider,
                                    [weak](const KeyringState&, const KeyringState& next) {
                                      if (auto s = weak.lock())
                                        s->registerThoseNoLongerWaiting(next);
                                    });
}

void AccountsNotifier::registerThoseNoLongerWaiting(const KeyringState& keyring) {
  if (!mounted() || waiting_.empty() || !keyring.vaultKnown) return;
  std::vector<SipAccount> accounts;
  for (auto it = waiting_.begin(); it != waiting_.end();) {
    if (lineKeyringWait(keyring, *it) != LineKeyringWait::none) {
      ++it;
      continue;
    }
    // Only lines still meant to register that nobody registered meanwhile.
    const std::optional<SipAccountModel> model = byId(*it);
    if (model && model->autoRegister() &&
        controller().state().registrationOf(*it).status == RegistrationStatus::unregistered) {
      accounts.push_back(model->account());
    }
    it = waiting_.erase(it);
  }
  if (!accounts.empty()) platform::detach(registerAll(std::move(accounts)));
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
  (void)co_await self->connectLine(std::move(account), std::move(*password));
}

platform::Task<Result<void>> AccountsNotifier::connectLine(SipAccount account,
                                                           std::string password) {
  connected_[account.id] = {account.toJson().dump(), password};
  return controller().connect(std::move(account), std::move(password));
}

platform::Task<Result<void>> AccountsNotifier::disconnectLine(std::string id) {
  connected_.erase(id);
  return controller().disconnect(std::move(id));
}

bool AccountsNotifier::registeredAs(const SipAccount& account,
                                    const std::optional<std::string>& password) {
  const auto it = connected_.find(account.id);
  if (it == connected_.end()) return false;
  const RegistrationStatus status = controller().state().registrationOf(account.id).status;
  if (status != RegistrationStatus::registering && status != RegistrationStatus::registered) {
    return false;
  }
  if (it->second.first != account.toJson().dump()) return false;
  return !password || *password == it->second.second;
}

platform::Task<Result<void>> AccountsNotifier::passwordMissing(std::string id) {
  auto keep = self();
  // None from a vault that could not be read, or from a line whose password
  // waits in the keyring, is no "missing password": the operator is told
  // what is true, not to type it again.
  auto answering = repository()->vaultReadable();
  co_await answering;
  const KeyringState keyring = repository()->keyringState();
  const LineKeyringWait wait = lineKeyringWait(keyring, id);
  if (wait != LineKeyringWait::none) {
    co_return Result<void>::err(NetworkFailure(lineKeyringTexts(wait).connectRefusal, "401"));
  }
  if (keyring.plain && !keyring.vaultKnown) {
    co_return Result<void>::err(NetworkFailure(kPasswordFileUnreadable, "401"));
  }
  co_return Result<void>::err(NetworkFailure(kPasswordMissing, "401"));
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
    // A password that comes by itself: the line is on, and registers once
    // it is there.
    if (passwordComesByItself(lineKeyringWait(repository()->keyringState(), id))) {
      co_await setAutoRegister(*model, true);
      waiting_.insert(id);
      watchKeyring();
    }
    co_return co_await passwordMissing(id);
  }
  co_await setAutoRegister(*model, true);
  co_return co_await connectLine(model->account(), std::move(*password));
}

platform::Task<Result<void>> AccountsNotifier::disconnect(std::string id) {
  auto keep = self();
  waiting_.erase(id);
  if (std::optional<SipAccountModel> model = byId(id)) co_await setAutoRegister(*model, false);
  co_return co_await disconnectLine(std::move(id));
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
  // The row and the password are kept together or not at all: a refusal
  // leaves the line as it was.
  // A save with a password (or turning the line off) registers the line, or
  // not, from now on; a save that keeps the password waiting, or is
  // refused, leaves it waiting as it was.
  const bool waited = waiting_.erase(applied.id) > 0;
  const bool stillWaits = waited && autoRegister && !password;
  Result<void> stored = co_await repository()->save(model, password);
  if (stillWaits) waiting_.insert(applied.id);
  if (const Failure* failure = stored.failure()) {
    // The editor that asked shows the failure, with its cause.
    if (failure->kind() == FailureKind::storage) {
      VelkiraWriteHealth::answered(SipAccountModel::kTableName);
    }
    if (waited) waiting_.insert(applied.id);
    logDiagnostic("Error", "No se guardó " + applied.username + "@" + applied.domain + ": " +
                               failure->message() + " (" + causeText(*failure) + ")");
    co_return stored;
  }
  put(model);
  if (autoRegister) {
    // No password given keeps the saved one, and that is the one to register with.
    std::optional<std::string> secret = password;
    if (!secret || secret->empty()) secret = co_await repository()->readPassword(applied.id);
    if (!secret || secret->empty()) co_return co_await passwordMissing(applied.id);
    co_return co_await connectLine(applied, std::move(*secret));
  }
  co_return co_await disconnectLine(applied.id);
}

platform::Task<Result<void>> AccountsNotifier::remove(std::string id) {
  auto keep = self();
  // The vault is asked first: a removal it refuses leaves the line as it
  // was, still registered, instead of a line unregistered for the rest of
  // the session that was not removed.
  Result<void> removed = co_await repository()->remove(id);
  if (const Failure* failure = removed.failure()) {
    // Whoever asked shows the failure, with its cause.
    if (velkiraWriteCauseOf(failure->cause().error())) {
      VelkiraWriteHealth::answered(SipAccountModel::kTableName);
    }
    co_return Result<void>::err(removalFailureWithReason(*failure));
  }
  waiting_.erase(id);
  (void)co_await disconnectLine(id);
  std::vector<SipAccountModel> next = state();
  std::erase_if(next, [&](const SipAccountModel& m) { return m.id() == id; });
  setState(std::move(next));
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
        (void)co_await connectLine(next.account(), std::move(*password));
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
  std::set<std::string> asItIs;
  if (replace) {
    const std::vector<SipAccountModel> current = state();
    for (const auto& m : current) {
      Result<void> removed = co_await remove(m.id());
      if (const Failure* failure = removed.failure()) co_return Result<int>::err(*failure);
    }
  }
  for (const auto& imported : models) {
    std::optional<SipAccountModel> existing = byId(imported.id());
    std::optional<std::string> password;
    if (auto it = passwords.find(imported.id()); it != passwords.end()) password = it->second;
    // A line already registered (or registering) just as the backup has it
    // (a central of the same backup re-registered it a moment ago) is left
    // as it is: once is enough.
    if (imported.autoRegister() && registeredAs(imported.account(), password)) {
      asItIs.insert(imported.id());
    } else if (existing && controller().state().isRegistered(imported.id())) {
      (void)co_await disconnectLine(imported.id());
    }
    SipAccountModel model(
        imported.account(), imported.autoRegister(), imported.centralId(),
        existing ? std::optional<VelkiraDateTime>(existing->createdAt()) : std::nullopt);
    Result<void> stored = co_await repository()->save(model, password);
    if (const Failure* failure = stored.failure()) co_return Result<int>::err(*failure);
    put(model);
  }
  co_await assignMissingCentrals();
  std::vector<SipAccount> toRegister;
  for (const auto& m : models) {
    if (m.autoRegister() && !asItIs.count(m.id())) toRegister.push_back(m.account());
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
