#pragma once
// One account as a backup carries it: the stored record and, only when the
// operator chose to export passwords, the account's password.
#include <optional>
#include <string>

#include "src/features/account/domain/sip_account_model.h"

namespace tavrin {

struct AccountBackup {
  SipAccountModel model;
  // Never empty: a file's empty text reads as no password.
  std::optional<std::string> password{};
};

}  // namespace tavrin
