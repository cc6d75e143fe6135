/*
 * Derives the lists of the lines screen from the state of other features. computeLineStatuses
 * gathers the accounts, SIP state, call account and history for buildLineStatuses, and
 * computeVisibleLines passes that result through filterLines with the screen's choices. The inputs
 * are watched rather than read, so a change in one of them leads to a new list.
 */
#include "src/features/lines/presentation/lines_controller.h"

#include <utility>

#include "src/features/account/presentation/accounts_notifier.h"
#include "src/features/account/presentation/call_account.h"
#include "src/features/call/presentation/sip_controller.h"
#include "src/features/centrals/data/centrals_notifier.h"
#include "src/features/history/data/call_history_notifier.h"
#include "tavrin_sip/src/sip_text.h"

namespace tavrin {

std::vector<LineStatus> buildLineStatuses(const std::vector<SipAccountModel>& accounts,
                                          const SipState& sip,
                                          const std::optional<std::string>& defaultLineId,
                                          const std::vector<CallLogEntry>& history) {
  // emplace keeps the first entry of an account and ignores later ones, so with the history newest
  // first, entries at 12:00 and 09:00 for one line leave the one at 12:00. The pointers refer into
  // history; the entry is copied into the status before the function returns.
  std::map<std::string, const CallLogEntry*> newest;
  for (const auto& e : history) {
    if (!e.accountId()) continue;
    newest.emplace(*e.accountId(), &e);
  }
  std::map<std::string, std::vector<SipCall>> callsByLine;
  for (const auto& [id, call] : sip.calls) callsByLine[call.accountId].push_back(call);

  std::vector<LineStatus> out;
  out.reserve(accounts.size());
  for (const auto& m : accounts) {
    std::optional<CallLogEntry> last;
    if (auto it = newest.find(m.id()); it != newest.end()) last = *it->second;
    std::vector<SipCall> calls;
    if (auto it = callsByLine.find(m.id()); it != callsByLine.end()) calls = it->second;
    out.emplace_back(m, sip.registrationOf(m.id()), std::move(calls), std::move(last),
                     defaultLineId && *defaultLineId == m.id());
  }
  return out;
}

std::map<std::string, std::string> centralDisplayNames(const std::vector<Central>& centrals) {
  std::map<std::string, std::string> names;
  for (const auto& c : centrals) {
    // The trimmed text is copied within the same expression, while the temporary from value_or
    // still exists. If two centrals share an id, the name of the first stays.
    std::string name(sip_text::trimBlanks(c.name.value_or("")));
    names.emplace(c.id, name.empty() ? c.domain : name);
  }
  return names;
}

std::vector<LineStatus> computeLineStatuses(platform::state::Ref& ref) {
  const auto& accounts = ref.watch(accountsProvider);
  const SipState& sip = ref.watch(sipControllerProvider);
  const auto& callAccount = ref.watch(callAccountProvider);
  const auto& history = ref.watch(callHistoryProvider);
  // Without a call account this stays empty, and no line is marked as the default.
  std::optional<std::string> defaultLineId;
  if (callAccount) defaultLineId = callAccount->id;
  return buildLineStatuses(accounts, sip, defaultLineId, history);
}

std::vector<LineStatus> computeVisibleLines(platform::state::Ref& ref) {
  const auto& statuses = ref.watch(lineStatusesProvider);
  const auto& query = ref.watch(lineQueryProvider);
  const LineFilter filter = ref.watch(lineFilterProvider);
  const auto& tag = ref.watch(lineTagProvider);
  const auto& centralId = ref.watch(centralFilterProvider);
  const auto& centrals = ref.watch(centralsProvider);
  const LineSort sort = ref.watch(lineSortProvider);
  return filterLines(statuses, centralId, centralDisplayNames(centrals), filter, query, sort, tag);
}

}  // namespace tavrin
