#pragma once
// The lines screen's model as providers: one LineStatus per account, the
// screen's query, state filter, sort and tag, the visible list derived from
// them, and the one-shot section request to the navigation shell.
//
// The query, filter, sort, tag and section request live in memory only: every
// start of the program begins with "", all, name, none and none.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/state/container.h"
#include "src/features/call/presentation/sip_state.h"
#include "src/features/centrals/domain/central.h"
#include "src/features/history/domain/call_log_entry.h"
#include "src/features/lines/domain/line_status.h"
#include "src/features/shell/domain/app_section.h"

namespace tavrin {

// One status per account, in the accounts' order: its registration (the
// unregistered state without an entry), its calls in SipState order, its
// newest history entry (history is newest first; entries without a line are
// nobody's) and whether it is the default call line.
std::vector<LineStatus> buildLineStatuses(const std::vector<SipAccountModel>& accounts,
                                          const SipState& sip,
                                          const std::optional<std::string>& defaultLineId,
                                          const std::vector<CallLogEntry>& history);

// Central id -> the name the lines are searched by: the trimmed name, or the
// domain when the name is blank.
std::map<std::string, std::string> centralDisplayNames(const std::vector<Central>& centrals);

std::vector<LineStatus> computeLineStatuses(platform::state::Ref& ref);
std::vector<LineStatus> computeVisibleLines(platform::state::Ref& ref);

inline const platform::state::Provider<std::vector<LineStatus>> lineStatusesProvider{
    "lineStatusesProvider", [](platform::state::Ref& ref) { return computeLineStatuses(ref); }};

inline const platform::state::StateProvider<std::string> lineQueryProvider =
    platform::state::makeStateProvider<std::string>("lineQueryProvider", "");

// The shell sets it (all, ringing or inCall) before it shows the lines from its header.
inline const platform::state::StateProvider<LineFilter> lineFilterProvider =
    platform::state::makeStateProvider<LineFilter>("lineFilterProvider", LineFilter::all);

inline const platform::state::StateProvider<LineSort> lineSortProvider =
    platform::state::makeStateProvider<LineSort>("lineSortProvider", LineSort::name);

inline const platform::state::StateProvider<std::optional<std::string>> lineTagProvider =
    platform::state::makeStateProvider<std::optional<std::string>>("lineTagProvider", std::nullopt);

// filterLines over the statuses with the central filter, the query, the state
// filter, the sort and the tag.
inline const platform::state::Provider<std::vector<LineStatus>> visibleLinesProvider{
    "visibleLinesProvider", [](platform::state::Ref& ref) { return computeVisibleLines(ref); }};

// A request to the shell to show a section (features ask for the dialer); the
// shell switches to it and sets it back to none.
inline const platform::state::StateProvider<std::optional<AppSection>> sectionRequestProvider =
    platform::state::makeStateProvider<std::optional<AppSection>>("sectionRequestProvider",
                                                                  std::nullopt);

}  // namespace tavrin
