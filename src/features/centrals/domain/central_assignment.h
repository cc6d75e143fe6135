#pragma once
// assignCentrals: gives every account without a known central one, reusing a
// central with the same connection (trimmed, case-blind domain, port,
// transport) and creating one where none matches. It changes nothing itself:
// the caller stores the new centrals and the re-assigned accounts.
#include <functional>
#include <string>
#include <vector>

#include "src/features/account/domain/sip_account_model.h"
#include "src/features/centrals/domain/central.h"

namespace tavrin {

struct CentralAssignment {
  // The re-assigned accounts, in the order given.
  std::vector<SipAccountModel> accounts;
  // The centrals created for them, in creation order.
  std::vector<Central> newCentrals;
};

// newId turns the number of centrals created so far (0, 1, ...) into an id.
CentralAssignment assignCentrals(const std::vector<SipAccountModel>& accounts,
                                 const std::vector<Central>& centrals,
                                 const std::function<std::string(int)>& newId);

}  // namespace tavrin
