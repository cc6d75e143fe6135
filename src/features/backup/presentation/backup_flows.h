#pragma once
// BackupFlows: the export and import behind the backup card, without the
// widgets. The card asks it for the dialogs' starting state, hands back what
// the operator chose, and shows the toasts it returns (only while the card is
// still shown; the restore itself always runs to its end once started).
//
// Export: the current lists of the parts chosen, the accounts with their saved
// passwords only when asked for, encoded into one file offered as
// "tavrin-configuracion-YYYYMMDD-HHMM.json"; a file with passwords is written
// owner-only. Import: a pasted or opened text is decoded and checked, then the
// chosen parts are restored in the fixed order centrals, accounts, contacts,
// feature codes, each by its owner's importer, merging or replacing.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "platform/async/task.h"
#include "platform/state/container.h"
#include "src/features/backup/domain/backup_data.h"
#include "src/features/backup/presentation/backup_export_choice.h"
#include "src/features/backup/presentation/backup_import_choice.h"

namespace tavrin {

class BackupFileChooser;

// A message for a toast: of type error, else success.
struct BackupToast {
  std::string message;
  bool error = false;
  // The keyring refused a password: the caller may offer the owner-only file
  // and restore again (a restore repeated over its own partial result gives
  // the same end state).
  bool keyringRefused = false;
  bool operator==(const BackupToast&) const = default;
};

// A file ready to be copied or saved.
struct BackupExport {
  std::string fileName;
  std::string json;
  std::string summary;
  bool withPasswords = false;
};

// What the import sheet's validator remembers: the data of the last text it
// accepted.
class BackupImportValidator {
 public:
  // Decodes a text (BackupCodec::decode unless told otherwise).
  using Decode = std::function<BackupData(std::string_view trimmedText)>;
  BackupImportValidator();
  explicit BackupImportValidator(Decode decode);

  // The message under the field, or none when the text is accepted.
  std::optional<std::string> operator()(const std::string& trimmedText);
  const std::optional<BackupData>& data() const { return data_; }

 private:
  Decode decode_;
  std::optional<BackupData> data_;
};

// Whether a text is shown in the import sheet's field. A long one is not: a
// text view lays out each line whole, and a file of megabytes (or one line
// of them) would hold the window up for seconds and take gigabytes; the
// sheet then says what it holds instead.
inline constexpr std::size_t kImportFieldMaxBytes = 512 * 1024;
inline constexpr std::size_t kImportFieldMaxLine = 8 * 1024;
bool fitsImportField(std::string_view text);

// A pasted text is bounded as a backup file is (kMaxBackupFileBytes bytes of
// UTF-8, counted as a file's size is): the message that refuses a larger one
// at once, before anything decodes or shows it; none when it is taken.
std::optional<std::string> pastedTextRefusal(std::size_t bytes);

class BackupFlows {
 public:
  explicit BackupFlows(platform::state::Container& container);

  // The export dialog's state with the lists' counts as they are now.
  BackupExportChoice exportChoice() const;
  // The file for the choice, or the toast that says why there is none:
  // passwords asked for while the vault cannot be read, or a file larger
  // than an import takes (kMaxBackupFileBytes). The summary says what the
  // file really holds of the passwords.
  platform::Task<std::variant<BackupExport, BackupToast>> buildExport(BackupExportChoice choice);
  // Asks where and saves: none when the operator cancelled.
  platform::Task<std::optional<BackupToast>> save(BackupExport file);

  // The import sheet's "Abrir archivo…": the file's text, none when
  // cancelled or when the sheet closed (forgetOpenedFile) before the file
  // arrived; a failure comes back as the message for under the field. The
  // file is read and decoded off the main thread; decode() then gives that
  // decoding for the same text instead of doing it again.
  platform::Task<std::variant<std::monostate, std::string, BackupToast>> openFile();
  // The import sheet's paste of a text too long for its field: refused over
  // a file's limit (pastedTextRefusal) with the message for under the field,
  // else trimmed and decoded off the main thread and kept as an opened file
  // is, for decode(), and given back. None when dropped because the sheet
  // closed or a later text came meanwhile.
  platform::Task<std::variant<std::monostate, std::string, BackupToast>> keepPasted(
      std::string text);
  // BackupCodec::decode of a trimmed text, taken from the last opened file
  // when it is that file's text.
  BackupData decode(std::string_view trimmedText) const;
  // Lets the last opened file and its decoding go (the sheet has closed); a
  // file still being read then is dropped when it arrives.
  void forgetOpenedFile() {
    opened_.reset();
    ++generation_;
  }
  // Whether an opened file and its decoding are kept.
  bool holdsOpenedFile() const { return opened_ != nullptr; }

  // The warning under the import's passwords checkbox, naming where the
  // passwords will be kept.
  platform::Task<std::string> importPasswordsWarning();
  // Restores the chosen parts and says how it went.
  platform::Task<BackupToast> restore(BackupData data, BackupImportChoice choice);

  // "YYYYMMDD-HHMM" of the local time now.
  static std::string stamp();
  static std::string fileName() { return "tavrin-configuracion-" + stamp() + ".json"; }

 private:
  std::shared_ptr<BackupFileChooser> chooser() const;
  // Trims and decodes text beside the main loop and keeps the result, unless
  // the generation moved past ticket meanwhile: whether it was kept.
  platform::Task<bool> keep(std::shared_ptr<const std::string> text, std::uint64_t ticket);

  // The last file opened, trimmed, and its decoding or the refusal.
  struct OpenedFile {
    std::string trimmed;
    std::optional<BackupData> data;
    std::exception_ptr refusal;
  };

  platform::state::Container& container_;
  std::shared_ptr<const OpenedFile> opened_;
  // Counts the sheets closed and the texts to keep: a file or a paste
  // started under an earlier count is late, and dropped.
  std::uint64_t generation_ = 0;
};

}  // namespace tavrin
