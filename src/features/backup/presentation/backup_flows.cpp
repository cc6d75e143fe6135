/*
 * Runs the export and import of backups as coroutines over the state container. On export,
 * buildExport gathers the chosen lists into JSON text and save writes it where the operator says.
 * On import, openFile or keepPasted passes the text to keep, which decodes it in the background
 * and stores the outcome in opened_; decode then serves that outcome when its text matches, and
 * restore hands the parts to the notifiers. generation_ numbers the texts taken, so that a result
 * arriving after a newer one has started is dropped.
 */
#include "src/features/backup/presentation/backup_flows.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <exception>
#include <map>
#include <utility>
#include <vector>

#include "platform/async/background.h"
#include "platform/async/clock.h"
#include "src/features/account/data/account_repository.h"
#include "src/features/account/data/password_vault.h"
#include "src/features/account/domain/keyring_texts.h"
#include "src/features/account/presentation/keyring_state_notifier.h"
#include "src/features/account/presentation/accounts_notifier.h"
#include "src/features/backup/data/backup_file_chooser.h"
#include "src/features/backup/data/backup_files.h"
#include "src/features/backup/domain/backup_codec.h"
#include "src/features/backup/presentation/backup_texts.h"
#include "src/features/centrals/data/centrals_notifier.h"
#include "src/features/contacts/data/contacts_notifier.h"
#include "src/features/feature_codes/data/feature_codes_notifier.h"
#include "tavrin_sip/src/sip_text.h"

namespace tavrin {
namespace {

// Awaited tasks are made in statements of their own, never inside the awaited
// expression: GCC 12 can destroy such temporaries of a suspended coroutine twice.

std::string errorText(const std::exception_ptr& error) {
  // An exception_ptr can only be looked into by rethrowing it. The last handler gives the toast
  // some words even for a thrown value that is not a std::exception.
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "error desconocido";
  }
}

}  // namespace

BackupImportValidator::BackupImportValidator()
    : BackupImportValidator([](std::string_view text) { return BackupCodec::decode(text); }) {}

BackupImportValidator::BackupImportValidator(Decode decode) : decode_(std::move(decode)) {}

// Returns the message to show, or none when the text can be imported. The assignment happens only
// after decode_ succeeds, so a refused text leaves data_ as it was; a backup without items is
// stored and then refused. data_ therefore belongs to this text only after a result of none.
std::optional<std::string> BackupImportValidator::operator()(const std::string& trimmedText) {
  try {
    data_ = decode_(trimmedText);
  } catch (const BackupFormatException& e) {
    return e.message();
  }
  if (data_->isEmpty()) return std::string(backup_texts::kNothingInFile);
  return std::nullopt;
}

// Both limits count bytes, not characters, and are inclusive. A line is measured without its
// newline: "ab\ncde" has lines of 2 and 3.
bool fitsImportField(std::string_view text) {
  if (text.size() > kImportFieldMaxBytes) return false;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    if (end - start > kImportFieldMaxLine) return false;
    // Steps over the newline; after the last line this passes the text's size and ends the loop.
    start = end + 1;
  }
  return true;
}

std::optional<std::string> pastedTextRefusal(std::size_t bytes) {
  // Over, not at: a file of exactly the limit is read.
  if (bytes <= kMaxBackupFileBytes) return std::nullopt;
  return backup_texts::pasteTooLarge(bytes, kMaxBackupFileBytes);
}

BackupFlows::BackupFlows(platform::state::Container& container) : container_(container) {}

std::shared_ptr<BackupFileChooser> BackupFlows::chooser() const {
  return container_.read(backupFileChooserProvider);
}

BackupExportChoice BackupFlows::exportChoice() const {
  // BackupExportChoice indexes the counts by enumerator, so they must stand in BackupPart's order:
  // centrals, accounts, contacts, feature codes.
  return BackupExportChoice(
      {container_.read(centralsProvider).size(), container_.read(accountsProvider).size(),
       container_.read(contactsProvider).size(), container_.read(featureCodesProvider).size()});
}

platform::Task<std::variant<BackupExport, BackupToast>> BackupFlows::buildExport(
    BackupExportChoice choice) {
  if (choice.nothingChosen()) co_return BackupToast{backup_texts::kNothingToExport, true};
  const bool withPasswords = choice.withPasswords();
  BackupData data;
  std::size_t carried = 0;
  std::size_t accountCount = 0;
  if (choice.chosen(BackupPart::accounts)) {
    // A copy, because the account list may change while this coroutine is suspended, and the
    // checks and the loop below must see the same accounts.
    const std::vector<SipAccountModel> models = container_.read(accountsProvider);
    const std::shared_ptr<AccountRepository> repository =
        container_.read(accountRepositoryProvider);
    if (withPasswords) {
      // Passwords that cannot be read are not "none": a file written now
      // would go without them while the operator asked for them.
      auto answering = repository->vaultReadable();
      co_await answering;
      // The awaited result itself is not used: the state read after it decides, and also picks the
      // refusal's text, by plain for the passwords file or by reach for the keyring. No suspension
      // comes between here and the last use of the reference.
      const KeyringState& keyring = container_.read(keyringStateProvider);
      if (!keyring.vaultKnown) {
        co_return BackupToast{keyring.plain ? std::string(backup_texts::kPasswordsFileUnreadable)
                                            : keyringRefusal(VaultOperation::exportPasswords,
                                                             keyring.reach),
                              true};
      }
      // Moved to the file while the keyring did not answer: some lines'
      // passwords are still only in the keyring's copy and read as none
      // until it answers. (On a desktop with no keyring at all there is none
      // to wait for: the file's passwords are all there are.)
      std::vector<std::string> waiting;
      // The lines are all gathered before refusing, so that one toast can name every line that
      // waits.
      for (const auto& model : models) {
        if (lineKeyringWait(keyring, model.id()) == LineKeyringWait::copy) {
          waiting.push_back(model.account().title());
        }
      }
      if (!waiting.empty()) {
        co_return BackupToast{backup_texts::passwordsStillInKeyring(waiting), true};
      }
    }
    std::vector<AccountBackup> accounts;
    for (const auto& model : models) {
      std::optional<std::string> password;
      if (withPasswords) {
        auto reading = repository->readPassword(model.id());
        password = co_await reading;
      }
      // Keeps AccountBackup's rule that a password is never empty, and keeps the count true: three
      // accounts with passwords "a", "" and "b" give carried 2 and accountCount 3.
      if (password && password->empty()) password.reset();
      if (password) ++carried;
      accounts.push_back({model, std::move(password)});
    }
    // Taken before the move below, after which the vector's size is no longer certain.
    accountCount = accounts.size();
    data.accounts = std::move(accounts);
  }
  // Read after any waiting above, so these lists are the ones of this moment, while the summary
  // still tells the counts the dialog was opened with.
  if (choice.chosen(BackupPart::centrals)) data.centrals = container_.read(centralsProvider);
  if (choice.chosen(BackupPart::contacts)) data.contacts = container_.read(contactsProvider);
  if (choice.chosen(BackupPart::featureCodes)) {
    data.featureCodes = container_.read(featureCodesProvider);
  }
  std::string json = BackupCodec::encode(data);
  // A file the import would refuse is no backup.
  if (json.size() > kMaxBackupFileBytes) {
    co_return BackupToast{backup_texts::exportTooLarge(json.size(), kMaxBackupFileBytes), true};
  }
  // Owner-only exactly when some password really went in, whatever was asked;
  // the summary says what went in, not what was asked for.
  const bool carriesPasswords = data.hasPasswords();
  co_return BackupExport{
      fileName(), std::move(json),
      choice.summary(backup_texts::exportedPasswords(withPasswords, carried, accountCount)),
      carriesPasswords};
}

platform::Task<std::optional<BackupToast>> BackupFlows::save(BackupExport file) {
  const std::shared_ptr<BackupFileChooser> files = chooser();
  std::exception_ptr failure;
  try {
    auto saving = saveJsonFile(*files, file.json, file.fileName, file.withPasswords);
    const bool saved = co_await saving;
    // A cancelled dialog shows no toast. Errors from choosing the path and from writing both reach
    // the handler below and share one message.
    if (!saved) co_return std::nullopt;
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) co_return BackupToast{backup_texts::kSaveFailed + errorText(failure), true};
  co_return BackupToast{backup_texts::kSaved, false};
}

// Decodes the text and stores the outcome while the ticket is still the current one; the result
// tells whether it was stored. A text that is no backup is stored too, with its refusal, so true
// does not mean that the text can be imported.
platform::Task<bool> BackupFlows::keep(std::shared_ptr<const std::string> text,
                                       std::uint64_t ticket) {
  // Decoded now, beside the main loop, for the "Importar" that follows:
  // parsing megabytes of JSON there would hold the window up.
  const std::int64_t micros = platform::nowMicrosSinceEpoch();
  // The job owns its text and clock value and touches no member; generation_ and opened_ are used
  // only after the await.
  auto decoding = platform::runInBackground<std::shared_ptr<const OpenedFile>>(
      [text = std::move(text), micros]() -> std::shared_ptr<const OpenedFile> {
        auto file = std::make_shared<OpenedFile>();
        // decode looks the file up by its trimmed text, so the stored copy must be trimmed the
        // same way.
        file->trimmed = std::string(sip_text::trimBlanks(*text));
        try {
          file->data = BackupCodec::decode(file->trimmed, micros);
        } catch (...) {
          // Kept for decode to throw again, so the operator gets the refusal at the same point as
          // for a text parsed there.
          file->refusal = std::current_exception();
        }
        return file;
      });
  std::shared_ptr<const OpenedFile> file = co_await decoding;
  // The sheet that asked closed meanwhile, or took another text: this
  // backup (passwords and all) is not kept, nor handed to anyone.
  if (ticket != generation_) co_return false;
  opened_ = std::move(file);
  co_return true;
}

platform::Task<std::variant<std::monostate, std::string, BackupToast>> BackupFlows::openFile() {
  const std::shared_ptr<BackupFileChooser> files = chooser();
  // Taken before the dialog opens, so whatever starts later wins, whichever ends first. If this
  // opening holds 4 and a paste then takes 5, keep finds 4 out of date and drops the file.
  const std::uint64_t ticket = ++generation_;
  std::exception_ptr failure;
  try {
    auto picking = pickJsonFile(*files);
    std::optional<std::string> text = co_await picking;
    if (!text) co_return std::monostate{};
    // Shared, so that the background job and this coroutine hold one text between them and
    // megabytes are not copied just to be decoded.
    auto shared = std::make_shared<const std::string>(std::move(*text));
    auto keeping = keep(shared, ticket);
    if (!co_await keeping) co_return std::monostate{};
    co_return *shared;
  } catch (...) {
    failure = std::current_exception();
  }
  // A failure of an opening that is no longer current is dropped in silence, like its text would
  // be.
  if (ticket != generation_) co_return std::monostate{};
  co_return BackupToast{backup_texts::kReadFailed + errorText(failure), true};
}

platform::Task<std::variant<std::monostate, std::string, BackupToast>> BackupFlows::keepPasted(
    std::string text) {
  // Refused before a ticket is taken, so a paste that is too large does not outdate an opening
  // still under way.
  if (std::optional<std::string> refused = pastedTextRefusal(text.size())) {
    co_return BackupToast{std::move(*refused), true};
  }
  const std::uint64_t ticket = ++generation_;
  auto shared = std::make_shared<const std::string>(std::move(text));
  auto keeping = keep(shared, ticket);
  if (!co_await keeping) co_return std::monostate{};
  co_return *shared;
}

BackupData BackupFlows::decode(std::string_view trimmedText) const {
  // The whole text is compared, so a text edited after it was opened is parsed afresh below, on
  // the caller's thread.
  if (opened_ && opened_->trimmed == trimmedText) {
    // keep fills either refusal or data, so without a refusal there is data to read. It is
    // returned as a copy, and the same text can be asked for again.
    if (opened_->refusal) std::rethrow_exception(opened_->refusal);
    return *opened_->data;
  }
  return BackupCodec::decode(trimmedText);
}

platform::Task<std::string> BackupFlows::importPasswordsWarning() {
  const std::shared_ptr<AccountRepository> repository = container_.read(accountRepositoryProvider);
  auto mode = repository->plainStorage();
  const bool plain = co_await mode;
  co_return backup_texts::importPasswordsWarning(plain);
}

// Takes the parts in one after another, each awaited before the next. Nothing is rolled back: when
// the accounts fail, the centrals are already in and the contacts and codes are not tried.
platform::Task<BackupToast> BackupFlows::restore(BackupData data, BackupImportChoice choice) {
  if (choice.nothingChosen()) co_return BackupToast{backup_texts::kNothingToImport, true};
  const bool replace = choice.replace();
  const bool withPasswords = choice.withPasswords();
  std::vector<std::string> results;
  AccountsNotifier& accounts = container_.notifier(accountsProvider);

  // A part must be both chosen and carried; one that the file lacks is passed over and adds
  // nothing to the message.
  if (choice.chosen(BackupPart::centrals) && data.centrals) {
    auto importing = container_.notifier(centralsProvider).import(*data.centrals, replace);
    const int n = co_await importing;
    results.push_back(std::to_string(n) + " centrales");
    // The file's accounts come in only after this step, so these calls work on the accounts that
    // were already there.
    for (const Central& central : *data.centrals) {
      auto applying = accounts.applyCentral(central);
      co_await applying;
    }
    auto assigning = accounts.assignMissingCentrals();
    co_await assigning;
  }
  if (choice.chosen(BackupPart::accounts) && data.accounts) {
    std::vector<SipAccountModel> models;
    std::map<std::string, std::string> passwords;
    for (const AccountBackup& item : *data.accounts) {
      models.push_back(item.model);
      // Keyed by account id, which relies on the ids being unique within the list, as IdRule makes
      // them. When passwords are not wanted the map stays empty, even if the file has them.
      if (withPasswords && item.password) passwords[item.model.id()] = *item.password;
    }
    auto importing = accounts.import(std::move(models), std::move(passwords), replace);
    const Result<int> imported = co_await importing;
    // Only a keychain failure sets the toast's third field; the contacts' failure below leaves it
    // at its default.
    if (const Failure* failure = imported.failure())
      co_return BackupToast{failure->message(), true, failure->kind() == FailureKind::keychain};
    // A failure has already returned above, so the pointer is read only on success.
    results.push_back(std::to_string(*imported.valueOrNull()) + " cuentas");
  }
  if (choice.chosen(BackupPart::contacts) && data.contacts) {
    auto importing = container_.notifier(contactsProvider).import(*data.contacts, replace);
    const Result<int> imported = co_await importing;
    if (const Failure* failure = imported.failure())
      co_return BackupToast{failure->message(), true};
    results.push_back(std::to_string(*imported.valueOrNull()) + " contactos");
  }
  if (choice.chosen(BackupPart::featureCodes) && data.featureCodes) {
    auto importing = container_.notifier(featureCodesProvider).import(*data.featureCodes, replace);
    const int n = co_await importing;
    results.push_back(std::to_string(n) + " códigos");
  }

  // With 2 centrals and 5 accounts the middle reads "2 centrales, 5 cuentas"; with no results the
  // full stop follows the opening words directly.
  std::string message = backup_texts::kImported;
  for (std::size_t i = 0; i < results.size(); ++i) {
    if (i > 0) message += ", ";
    message += results[i];
  }
  message += ".";
  if (choice.chosen(BackupPart::accounts) && !withPasswords) {
    message += backup_texts::kLoadPasswordsHint;
  }
  co_return BackupToast{message, false};
}

// Local time to the minute, with every field padded to a fixed width so that stamps sort in time
// order as text.
std::string BackupFlows::stamp() {
  const std::time_t t = std::chrono::system_clock::to_time_t(platform::now());
  std::tm tm{};
  localtime_r(&t, &tm);
  char text[32];
  // tm_year counts from 1900 and tm_mon from 0, hence the two additions: tm_mon 2 prints as "03".
  std::snprintf(text, sizeof text, "%04d%02d%02d-%02d%02d", tm.tm_year + 1900, tm.tm_mon + 1,
                tm.tm_mday, tm.tm_hour, tm.tm_min);
  return text;
}

}  // namespace tavrin
