/*
 * Fills a form from an account, checks it, and turns it back into an account to save. The
 * constructor reads the stored line and the centrals once; the checks and notes then look at the
 * form and the container's present state each time they are asked. save and remove hand copies to
 * the coroutines runSave and runRemove, which work through the notifiers and turn failures into
 * results for the screen. The container is held by reference throughout, so it must outlive the
 * model and its tasks.
 */
#include "src/features/account/presentation/account_edit_model.h"

#include <algorithm>
#include <utility>

#include "src/features/account/data/account_repository.h"
#include "src/features/account/domain/keyring_texts.h"
#include "src/features/account/presentation/accounts_notifier.h"
#include "src/features/account/presentation/keyring_state_notifier.h"
#include "src/features/account/presentation/password_storage.h"
#include "src/features/audio/data/audio_settings_notifier.h"
#include "src/features/audio/data/ringtone_settings_notifier.h"
#include "src/features/autoanswer/data/auto_answer_repository.h"
#include "src/features/centrals/data/centrals_notifier.h"
#include "velkira/src/config/config_json.h"

namespace tavrin {

using velkira_config::trimmed;

namespace {

// Makes a cleared optional field absent instead of an empty string. It does not trim, so callers
// do that first; otherwise "  " would be kept as a value.
std::optional<std::string> orNone(std::string text) {
  if (text.empty()) return std::nullopt;
  return text;
}

// True for an empty text too, so the caller has to test for emptiness itself.
bool onlyDigits(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The parameters are values because a coroutine keeps its own copies across each co_await, while a
// reference to the form could dangle once the screen closes.
platform::Task<AccountSaveResult> runSave(platform::state::Container& container, SipAccount built,
                                          std::optional<std::string> centralId,
                                          std::optional<std::string> password,
                                          bool withRegistration) {
  auto& accounts = container.notifier(accountsProvider);
  Result<void> result =
      co_await accounts.save(built, std::move(centralId), std::move(password), withRegistration);
  if (const Failure* failure = result.failure()) {
    switch (failure->kind()) {
      case FailureKind::keychain:
        // A keyring that does not answer yet is told as such (nothing of its
        // passwords is lost; the operator waits instead of retyping).
        if (failure->code() == std::optional<std::string>(PasswordVault::kVaultUnreadableCode)) {
          co_return AccountSaveResult{AccountSaveOutcome::keyringRefused, failure->message()};
        }
        co_return AccountSaveResult{AccountSaveOutcome::keyringRefused, {}};
      case FailureKind::storage: {
        // The repository's own message already says what was not saved (and
        // why, when the folder refused it); anything else gets that said.
        const std::string& message = failure->message();
        co_return AccountSaveResult{AccountSaveOutcome::storageFailed,
                                    message.starts_with(PasswordVault::kSaveFailedMessage)
                                        ? message
                                        : "No se pudo guardar: " + message};
      }
      default:
        co_return AccountSaveResult{AccountSaveOutcome::registrationFailed,
                                    "Guardada, pero no se pudo registrar: " + failure->message()};
    }
  }
  // The line is read back because the notifier stores it with its central's data applied, which
  // can differ from what was built here. If it has left the list meanwhile, the built account
  // supplies the title.
  const auto saved = container.notifier(accountsProvider).byId(built.id);
  const std::string title = saved ? saved->account().title() : built.title();
  co_return AccountSaveResult{AccountSaveOutcome::saved,
                              (withRegistration ? "Registrada: " : "Guardada: ") + title};
}

// The account goes first: if its removal is refused, the function returns before touching the
// other settings, so the line that stays keeps them. The id is used in each call and is therefore
// copied, not moved.
platform::Task<Result<void>> runRemove(platform::state::Container& container, std::string id) {
  Result<void> result = co_await container.notifier(accountsProvider).remove(id);
  if (result.isError()) co_return result;
  co_await container.notifier(autoAnswerProvider).remove(id);
  co_await container.notifier(audioSettingsProvider).forget(CascadeLevel::line, id);
  co_await container.notifier(ringtoneSettingsProvider).forget(CascadeLevel::line, id);
  co_return result;
}

}  // namespace

std::optional<std::string> authUsernameWarning(std::string_view text) {
  const std::string t = trimmed(text);
  // " 101 " passes, "juan" and "10-1" give the warning. It is only advice: validate does not call
  // this, so it never blocks a save.
  if (!t.empty() && !onlyDigits(t)) return std::string(kAuthUserWarning);
  return std::nullopt;
}

std::optional<std::string> authUsernameError(std::optional<std::string_view> text,
                                             std::string_view password) {
  const std::string t = trimmed(text.value_or(std::string_view{}));
  // Only the user name is trimmed: " abc " matches the password "abc", but "abc" does not match
  // the password "abc ", whose space belongs to it.
  if (!t.empty() && t == password) return std::string(kAuthUserIsPassword);
  return std::nullopt;
}

std::vector<std::string> parseTags(std::string_view text) {
  std::vector<std::string> tags;
  std::size_t start = 0;
  // The bound includes size() so that the text after a last comma is still taken as a piece;
  // substr is valid there and gives an empty one, which is dropped. For "a, b,,a" the pieces are
  // "a", "b", "" and "a", and the result is "a", "b". The last round sets start to size() + 1,
  // which ends the loop.
  while (start <= text.size()) {
    std::size_t comma = text.find(',', start);
    if (comma == std::string_view::npos) comma = text.size();
    std::string piece = trimmed(text.substr(start, comma - start));
    // The comparison is exact, so "VIP" and "vip" are both kept.
    if (!piece.empty() && std::find(tags.begin(), tags.end(), piece) == tags.end()) {
      tags.push_back(std::move(piece));
    }
    start = comma + 1;
  }
  return tags;
}

std::string centralChoiceText(const Central& central) {
  const std::string title = central.title();
  return title == central.domain ? title : title + " · " + central.domain;
}

// The password field is left empty here; savedPassword fetches the stored one separately. Tags are
// joined with commas, the separator parseTags splits at.
AccountEditModel::AccountEditModel(platform::state::Container& container, SipAccount account,
                                   bool isNew, std::optional<std::string> preselectedCentral)
    : container_(container), account_(std::move(account)), isNew_(isNew) {
  form.label = account_.label.value_or("");
  for (const std::string& tag : account_.tags) {
    if (!form.tags.empty()) form.tags += ", ";
    form.tags += tag;
  }
  form.user = account_.username;
  form.authUser = account_.authUsername.value_or("");
  form.displayName = account_.displayName.value_or("");

  const auto stored = container_.notifier(accountsProvider).byId(account_.id);
  const auto list = centrals();
  // The stored central wins over the preselected one, and a lone central is chosen without asking.
  // With none or several and no other hint the choice stays unset, and validate then asks for one.
  if (stored && stored->centralId()) {
    form.centralId = stored->centralId();
  } else if (preselectedCentral) {
    form.centralId = preselectedCentral;
  } else if (list.size() == 1) {
    form.centralId = list.front().id;
  }
}

// Reads the form and not the account, so it answers for the start only while the field is
// unedited.
bool AccountEditModel::advancedOpenAtStart() const {
  return !trimmed(form.authUser).empty();
}

AccountFormErrors AccountEditModel::validate() const {
  AccountFormErrors errors;
  // The central is looked up and not just tested for presence, so the id of one that has since
  // been deleted is an error too.
  if (!container_.notifier(centralsProvider).byId(form.centralId)) errors.central = kChooseCentral;
  if (trimmed(form.user).empty()) errors.user = kRequiredMale;
  // The password is not trimmed, so one made of spaces counts as filled in.
  if (form.password.empty() && !passwordWaits()) errors.password = kRequiredFemale;
  errors.authUser = authUsernameError(form.authUser, form.password);
  return errors;
}

SipAccount AccountEditModel::build() const {
  SipAccount built;
  // The form has no field for the id or the codecs, so both are carried over; without the id the
  // save would not find the existing line.
  built.id = account_.id;
  built.codecs = account_.codecs;
  built.label = orNone(trimmed(form.label));
  built.tags = parseTags(form.tags);
  built.username = trimmed(form.user);
  built.authUsername = orNone(trimmed(form.authUser));
  built.displayName = orNone(trimmed(form.displayName));
  // Connection data comes from the central when the controller saves.
  built.domain = account_.domain;
  built.port = 5060;
  built.transport = SipTransport::udp;
  built.wsUrl = std::nullopt;
  return built;
}

std::vector<Central> AccountEditModel::centrals() const {
  return container_.read(centralsProvider);
}

std::string AccountEditModel::centralHint() const {
  if (centrals().empty()) return kNoCentralsHint;
  const auto chosen = container_.notifier(centralsProvider).byId(form.centralId);
  return chosen ? chosen->address() : std::string();
}

bool AccountEditModel::passwordWaits() const {
  // A new account has no stored password to wait for, so its field must be filled whatever the
  // keyring's state.
  if (isNew_) return false;
  return passwordComesByItself(lineKeyringWait(container_.read(keyringStateProvider), account_.id));
}

// The order matters: the line's own wait comes first, then plain file storage, where the keyring
// plays no part, and last the state of the keyring.
std::string AccountEditModel::passwordNote() const {
  if (!isNew_) {
    const LineKeyringWait wait =
        lineKeyringWait(container_.read(keyringStateProvider), account_.id);
    if (wait != LineKeyringWait::none) return passwordFieldKeyringNote(wait);
  }
  if (container_.read(plainPasswordStorageProvider)) {
    return "La contraseña se guarda sin cifrar en un archivo de esta computadora.";
  }
  // Where it would go, as the keyring is now: a save it cannot take offers the file.
  const KeyringState& keyring = container_.read(keyringStateProvider);
  switch (keyring.reach) {
    case KeyringReach::absent:
      return "No hay llavero del sistema en este escritorio: al guardar podés elegir guardar la "
             "contraseña sin cifrar en un archivo.";
    case KeyringReach::stopped:
      return "La contraseña se guarda en el llavero del sistema, que no está en marcha: hasta que "
             "arranque, al guardar podés elegir guardarla sin cifrar en un archivo.";
    case KeyringReach::silent:
      // A vault already known is not described as waiting, even if the keyring is silent now; the
      // general sentence at the end is used.
      if (keyring.vaultKnown) break;
      return "La contraseña se guarda en el llavero del sistema, que no responde todavía: hasta "
             "que responda, al guardar podés elegir guardarla sin cifrar en un archivo.";
    case KeyringReach::refusing:
      return "La contraseña se guarda en el llavero del sistema, que está bloqueado: desbloquealo "
             "para guardarla, o al guardar elegí guardarla sin cifrar en un archivo.";
    default:
      break;
  }
  return "La contraseña se guarda en el llavero del sistema.";
}

std::string AccountEditModel::autoAnswerText() const {
  return container_.notifier(autoAnswerProvider).of(account_.id).enabled ? kAutoAnswerOn
                                                                         : kAutoAnswerOff;
}

platform::Task<std::optional<std::string>> AccountEditModel::savedPassword() const {
  if (isNew_) return platform::Task<std::optional<std::string>>::ready(std::nullopt);
  return container_.notifier(accountsProvider).savedPassword(account_.id);
}

platform::Task<AccountSaveResult> AccountEditModel::save(bool withRegistration) const {
  // An empty field of a line whose password waits in the keyring keeps that
  // password: it is not cleared, it has not come yet.
  std::optional<std::string> password = form.password;
  // No value and an empty string differ: AccountsNotifier::save lets a line go on waiting only
  // when no password is given, and an empty string counts as given.
  if (form.password.empty() && passwordWaits()) password.reset();
  // The account, central and password are copied at this call, so later edits to the form do not
  // reach a save under way.
  return runSave(container_, build(), form.centralId, std::move(password), withRegistration);
}

std::string AccountEditModel::deleteQuestion() const {
  return "Se desregistra y se borra " + account_.title() + ", con su contraseña.";
}

platform::Task<Result<void>> AccountEditModel::remove() const {
  return runRemove(container_, account_.id);
}

}  // namespace tavrin
