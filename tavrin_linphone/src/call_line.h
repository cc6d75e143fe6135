#pragma once
// The line (SIP account) a call belongs to, decided from what the library
// tells about the call. Pure, so the order of the fall-backs can be tested
// without a library.
#include <optional>
#include <string>
#include <vector>

#include "tavrin_sip/src/sip_account.h"

namespace tavrin {

struct CallLineFacts {
  bool incoming = false;
  // The id of the account the library itself tied the call to, when it is one
  // of the engine's.
  std::optional<std::string> libraryMatch{};
  // The "zline" URI parameter the call came with (the registration puts it into
  // the Contact, so it comes back in the request URI, and in the To address of
  // a PBX that calls the Contact as it is).
  std::optional<std::string> lineParam{};
  std::optional<std::string> calledUser{};    // user of the To address
  std::optional<std::string> calledDomain{};  // domain of the To address
  std::optional<std::string> callerDomain{};  // domain of the remote address
};

// The account id of the call, or "" when there are no accounts. In this order:
//   outgoing: the library's match, else the first account;
//   incoming: the first account whose line parameter value equals lineParam;
//             the only account with the called user and the called domain;
//             the only account with the called user and the caller's domain;
//             the library's match; the only account with the called user;
//             the first account.
// "The only account" means exactly one in the table passes; comparisons are
// exact and case-sensitive. `accounts` is the account table, in its order.
std::string chooseCallLine(const CallLineFacts& facts,
                           const std::vector<const SipAccount*>& accounts);

}  // namespace tavrin
