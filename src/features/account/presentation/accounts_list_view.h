#pragma once
// What the accounts screen lists: the accounts grouped by central (the list
// order of the centrals, then "SIN CENTRAL" for accounts whose central is
// missing), each row's texts and registration status.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "src/features/account/domain/sip_account_model.h"
#include "src/features/centrals/domain/central.h"
#include "tavrin_sip/src/registration_state.h"

namespace tavrin {

struct AccountRowView {
  std::string id;
  std::string title;
  std::string subtitle;
  RegistrationStatus status = RegistrationStatus::unregistered;
  std::string statusText;
  bool operator==(const AccountRowView&) const = default;
};

struct AccountGroupView {
  std::string heading;
  std::vector<AccountRowView> rows;
  bool operator==(const AccountGroupView&) const = default;
};

struct AccountsListView {
  std::optional<std::string> emptyText;
  std::vector<AccountGroupView> groups;
  bool operator==(const AccountsListView&) const = default;
};

// "Sin registrar", "Registrando…", "Registrada", "Error: <message>".
std::string registrationText(const RegistrationState& state);

AccountsListView presentAccounts(
    const std::vector<SipAccountModel>& accounts, const std::vector<Central>& centrals,
    const std::optional<std::string>& centralFilter,
    const std::function<RegistrationState(const std::string&)>& registrationOf);

}  // namespace tavrin
