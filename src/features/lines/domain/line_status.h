#pragma once
// LineStatus: one line (SIP account) as the lines screen shows it: its stored
// record, its registration, its live calls and its newest history entry. An
// immutable value, rebuilt whenever one of its sources changes.
//
// Also the screen's query model: the state filters (LineFilter), the sort
// orders (LineSort) and the pure functions that filter, count and tag lines.
// Texts are compared in lower case (Unicode-aware for valid UTF-8).
#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "src/features/account/domain/sip_account_model.h"
#include "src/features/history/domain/call_log_entry.h"
#include "tavrin_sip/src/registration_state.h"
#include "tavrin_sip/src/sip_call.h"
#include "velkira/src/data/velkira_date_time.h"

namespace tavrin {

enum class LineFilter { all, ringing, inCall, registered, error, unregistered };

inline constexpr std::array<LineFilter, 6> kLineFilters{
    LineFilter::all,        LineFilter::ringing, LineFilter::inCall,
    LineFilter::registered, LineFilter::error,   LineFilter::unregistered};

// The chip label: "Todas", "Sonando", "En llamada", "Registradas", "Con error",
// "Sin registrar".
const char* labelOf(LineFilter filter);

enum class LineSort { name, activity, status };

inline constexpr std::array<LineSort, 3> kLineSorts{LineSort::name, LineSort::activity,
                                                    LineSort::status};

// "Por nombre", "Por última actividad", "Por estado".
const char* labelOf(LineSort sort);

class LineStatus {
 public:
  LineStatus(SipAccountModel model, RegistrationState registration, std::vector<SipCall> calls,
             std::optional<CallLogEntry> lastCall, bool isDefault);

  const SipAccountModel& model() const { return model_; }
  const SipAccount& account() const { return model_.account(); }
  const RegistrationState& registration() const { return registration_; }
  // The line's live calls, in the order of SipState.calls.
  const std::vector<SipCall>& calls() const { return calls_; }
  const std::optional<CallLogEntry>& lastCall() const { return lastCall_; }
  // The line is the default call line.
  bool isDefault() const { return isDefault_; }

  bool isRegistered() const;
  bool isRinging() const;
  // The first call in state incoming.
  std::optional<SipCall> ringingCall() const;
  // One of the calls is in a state other than incoming.
  bool inCall() const;
  // 0 ringing, 1 in a call, then by registration: failed 2, registering 3,
  // registered 4, unregistered 5.
  int statusRank() const;
  // The latest start among the live calls and the last history entry; none
  // when the line has neither.
  std::optional<VelkiraDateTime> lastActivity() const;

  bool matches(LineFilter filter) const;

 private:
  SipAccountModel model_;
  RegistrationState registration_;
  std::vector<SipCall> calls_;
  std::optional<CallLogEntry> lastCall_;
  bool isDefault_;
};

// The statuses that pass the central, state, tag and text filters, sorted.
// centralNames: central id -> the name shown for it (searched too). The query
// is trimmed and matched, ignoring case, against the account's title, user
// name, domain, label, tags and central name. A ringing line comes first under
// every sort.
std::vector<LineStatus> filterLines(const std::vector<LineStatus>& statuses,
                                    const std::optional<std::string>& centralId,
                                    const std::map<std::string, std::string>& centralNames,
                                    LineFilter filter, const std::string& query, LineSort sort,
                                    const std::optional<std::string>& tag);

// How many statuses match each filter; every filter has an entry.
std::map<LineFilter, int> countLines(const std::vector<LineStatus>& statuses);

// The distinct tags of all the lines, in plain text order (case-sensitive).
std::vector<std::string> lineTags(const std::vector<LineStatus>& statuses);

}  // namespace tavrin
