#include "src/features/centrals/domain/central_assignment.h"

#include <set>

namespace tavrin {

CentralAssignment assignCentrals(const std::vector<SipAccountModel>& accounts,
                                 const std::vector<Central>& centrals,
                                 const std::function<std::string(int)>& newId) {
  CentralAssignment result;
  std::vector<Central> working = centrals;
  std::set<std::string> known;
  for (const auto& c : working) known.insert(c.id);

  for (const auto& model : accounts) {
    if (model.centralId() && known.count(*model.centralId())) continue;
    const SipAccount& account = model.account();
    std::string chosen;
    bool found = false;
    for (const auto& c : working) {
      if (c.sameConnection(account)) {
        chosen = c.id;
        found = true;
        break;
      }
    }
    if (!found) {
      Central created;
      created.id = newId(static_cast<int>(result.newCentrals.size()));
      created.domain = account.domain;
      created.port = account.port;
      created.transport = account.transport;
      created.wsUrl = account.wsUrl;
      chosen = created.id;
      working.push_back(created);
      known.insert(created.id);
      result.newCentrals.push_back(std::move(created));
    }
    result.accounts.emplace_back(account, model.autoRegister(), chosen, model.createdAt());
  }
  return result;
}

}  // namespace tavrin
