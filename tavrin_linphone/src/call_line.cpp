#include "tavrin_linphone/src/call_line.h"

#include <functional>

#include "tavrin_linphone/src/line_param.h"

namespace tavrin {

std::string chooseCallLine(const CallLineFacts& facts,
                           const std::vector<const SipAccount*>& accounts) {
  const std::string first = accounts.empty() ? std::string() : accounts.front()->id;
  if (!facts.incoming) return facts.libraryMatch.value_or(first);

  if (facts.lineParam) {
    for (const SipAccount* account : accounts) {
      if (lineParamValue(account->id) == *facts.lineParam) return account->id;
    }
  }

  auto only =
      [&accounts](
          const std::function<bool(const SipAccount&)>& test) -> std::optional<std::string> {
    const SipAccount* found = nullptr;
    for (const SipAccount* account : accounts) {
      if (!test(*account)) continue;
      if (found) return std::nullopt;
      found = account;
    }
    return found ? std::optional<std::string>(found->id) : std::nullopt;
  };

  if (facts.calledUser) {
    const std::string& user = *facts.calledUser;
    for (const std::optional<std::string>& domain : {facts.calledDomain, facts.callerDomain}) {
      if (!domain) continue;
      if (auto id = only(
              [&](const SipAccount& a) { return a.username == user && a.domain == *domain; })) {
        return *id;
      }
    }
  }
  if (facts.libraryMatch) return *facts.libraryMatch;
  if (facts.calledUser) {
    if (auto id = only([&](const SipAccount& a) { return a.username == *facts.calledUser; })) {
      return *id;
    }
  }
  return first;
}

}  // namespace tavrin
