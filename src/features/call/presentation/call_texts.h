#pragma once
// The texts of the call cards, shared with the history, the answering machine
// and the greetings.
#include <chrono>
#include <concepts>
#include <optional>
#include <string>
#include <type_traits>

#include "tavrin_sip/src/sip_account.h"
#include "tavrin_sip/src/sip_call.h"

namespace tavrin {

// "00:00" for none; under an hour "mm:ss"; from an hour on "h:mm:ss" (the hours
// without leading zero, as many digits as they take). Every part is cut toward
// zero; a negative duration (the wall clock went back) reads as none.
std::string formatDuration(std::optional<std::chrono::microseconds> duration);

// "Sonando", "Llamando…", "Sonando del otro lado…", the talk time while
// connected, "En espera · " and the talk time while held, and for a finished
// call its end reason or "Finalizada".
std::string callStateLabel(const SipCall& call);

// The name of the first contact (in list order) whose number is the caller's
// user or whole remote URI; else the remote user. Contacts: any range of items
// with `name` and `number` texts.
template <typename Contacts>
std::string callerTitle(const SipCall& call, const Contacts& contacts) {
  const std::string user = call.remoteUser();
  for (const auto& contact : contacts) {
    if (contact.number == user || contact.number == call.remoteUri) return contact.name;
  }
  return user;
}

// The title of the line with that id; else the id itself. Accounts: a range of
// SipAccount, or of stored records (SipAccountModel) whose account() is the
// SipAccount, or of items with an `account` member.
template <typename Accounts>
std::string lineTitle(const std::string& lineId, const Accounts& accounts) {
  for (const auto& item : accounts) {
    const SipAccount* account = nullptr;
    if constexpr (std::is_convertible_v<decltype(item), const SipAccount&>) {
      account = &item;
    } else if constexpr (requires {
                           { item.account() } -> std::convertible_to<const SipAccount&>;
                         }) {
      account = &item.account();
    } else {
      account = &item.account;
    }
    if (account->id == lineId) return account->title();
  }
  return lineId;
}

}  // namespace tavrin
