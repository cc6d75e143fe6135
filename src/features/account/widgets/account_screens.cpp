/*
 * Builds the two account screens as shared stackables, so that the code opening them needs neither
 * screen class.
 */
#include "src/features/account/widgets/account_screens.h"

#include <memory>
#include <utility>

#include "src/features/account/presentation/accounts_notifier.h"
#include "src/features/account/widgets/account_edit_screen.h"
#include "src/features/account/widgets/accounts_settings_screen.h"

namespace tavrin {

VelkiraStackablePtr accountsSettingsScreen(platform::state::Container& container) {
  return std::make_shared<AccountsSettingsScreen>(container);
}

VelkiraStackablePtr accountEditScreen(platform::state::Container& container,
                                      std::optional<SipAccount> account,
                                      std::optional<std::string> preselectedCentral) {
  const bool isNew = !account.has_value();
  // The form gets a copy of the account, or a blank one from newSipAccount(); isNew comes from the
  // same optional, so the two cannot disagree.
  return std::make_shared<AccountEditScreen>(container, account ? *account : newSipAccount(), isNew,
                                             std::move(preselectedCentral));
}

}  // namespace tavrin
