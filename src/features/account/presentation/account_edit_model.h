#pragma once
// What the account edit screen decides, without widgets: the form's texts, its
// checks, the account it builds, the central choices and hint, and the save
// and delete flows as tasks that copy what they need (the screen may be gone
// when they finish; the caller checks its own token before touching it).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/async/task.h"
#include "platform/state/container.h"
#include "src/features/centrals/domain/central.h"
#include "tavrin_sip/src/sip_account.h"
#include "velkira/src/core/result.h"

namespace tavrin {

inline constexpr const char* kRequiredMale = "Obligatorio";
inline constexpr const char* kRequiredFemale = "Obligatoria";
inline constexpr const char* kChooseCentral = "Elegí o creá una central";
inline constexpr const char* kNoCentralsHint = "Todavía no hay centrales: creá una con +";
inline constexpr const char* kAuthUserWarning =
    "No parece un interno. Si es una contraseña, borrala: este campo se envía y se guarda sin "
    "proteger.";
inline constexpr const char* kAuthUserIsPassword =
    "Es la contraseña: va en \"Contraseña SIP\", no acá";
inline constexpr const char* kKeyringRefusedReason =
    "No se pudo guardar la contraseña en el llavero del sistema.";
inline constexpr const char* kKeyringDeclinedToast =
    "No se guardó: el llavero del sistema no acepta la contraseña.";

// A warning when the trimmed text is not empty and not only digits.
std::optional<std::string> authUsernameWarning(std::string_view text);
// An error when the trimmed text is not empty and equals the password as typed.
std::optional<std::string> authUsernameError(std::optional<std::string_view> text,
                                             std::string_view password);
// Split at commas, trimmed, empty and repeated pieces dropped, in typed order.
std::vector<std::string> parseTags(std::string_view text);

// "Oficina · pbx.example" when the title is not the domain, else the domain.
std::string centralChoiceText(const Central& central);

struct AccountForm {
  std::string label;
  std::string tags;
  std::string user;
  std::string authUser;
  std::string displayName;
  std::string password;  // as typed; never trimmed, never logged
  std::optional<std::string> centralId;
  bool operator==(const AccountForm&) const = default;
};

struct AccountFormErrors {
  std::optional<std::string> central{}, user{}, password{}, authUser{};
  bool any() const { return central || user || password || authUser; }
  bool operator==(const AccountFormErrors&) const = default;
};

enum class AccountSaveOutcome { saved, keyringRefused, storageFailed, registrationFailed };

struct AccountSaveResult {
  AccountSaveOutcome outcome = AccountSaveOutcome::saved;
  // The toast text. For keyringRefused, empty when the keyring refused the
  // password, or the reason when it did not answer at all.
  std::string toast;
};

class AccountEditModel {
 public:
  static constexpr const char* kNewTitle = "Nueva cuenta";
  static constexpr const char* kEditTitle = "Editar cuenta";
  static constexpr const char* kAutoAnswerOn = "Contestador automático: Sí";
  static constexpr const char* kAutoAnswerOff = "Contestador automático: No";

  AccountEditModel(platform::state::Container& container, SipAccount account, bool isNew,
                   std::optional<std::string> preselectedCentral = std::nullopt);

  const SipAccount& account() const { return account_; }
  bool isNew() const { return isNew_; }
  std::string title() const { return isNew_ ? kNewTitle : kEditTitle; }
  bool advancedOpenAtStart() const;

  AccountForm form;

  AccountFormErrors validate() const;
  SipAccount build() const;

  // Every central in list order, and the hint under the drop-down.
  std::vector<Central> centrals() const;
  std::string centralHint() const;
  // Where the password goes, as the vault is kept right now; for a line
  // whose password waits in the keyring (or its copy), that it does, and
  // that the other fields save without it.
  std::string passwordNote() const;
  // The existing line's password waits in the keyring and comes by itself:
  // the field may stay empty, and a save keeps the password as it is.
  bool passwordWaits() const;
  // The button of the line's answering machine, as it is configured now.
  std::string autoAnswerText() const;

  // The saved password of an existing account (none for a new one).
  platform::Task<std::optional<std::string>> savedPassword() const;

  // Validation is the caller's (the screen shows the messages first).
  platform::Task<AccountSaveResult> save(bool withRegistration) const;
  std::string deleteQuestion() const;
  // Unregisters and deletes the account, then forgets its answering machine,
  // audio profile and ringtone.
  platform::Task<Result<void>> remove() const;

 private:
  platform::state::Container& container_;
  SipAccount account_;
  bool isNew_;
};

}  // namespace tavrin
