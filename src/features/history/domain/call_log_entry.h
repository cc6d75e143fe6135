#pragma once
// CallLogEntry: the final snapshot of one call, a row of the entity table
// "call_log" in "tavrin_app.db" (local only, never purged by age).
//
// The id is the SIP call id, "_" and the call's start in whole milliseconds
// since the epoch; callId() gives the SIP call id back (the text before the
// last "_"), which is also the id of the call's voice message.
//
// Stored JSON, keys in this order: "id", "accountId", "direction", "outcome",
// "remoteUri", "remoteUser", "remoteDisplayName", "startedAt", "talkSeconds",
// "endReason", "autoHandled" (only when set), "createdAt", "updatedAt".
// Older rows may carry "autoAnswered": true instead of "autoHandled"; it is read
// as answeringMachine and never written. A missing required key, a value of the
// wrong type, an enumeration name that names no value or an unparsable
// "startedAt" make fromJson throw, which fails the whole list it belongs to.
#include <optional>
#include <string>
#include <string_view>

#include "tavrin_sip/src/sip_call.h"
#include "velkira/src/data/velkira_model.h"

namespace tavrin {

enum class CallOutcome { answered, missed, rejected, failed };

// Which automatic handling ended an incoming call.
enum class AutoHandled { answeringMachine, doNotDisturb, autoHangup };

const char* nameOf(CallOutcome outcome);  // "answered"
const char* nameOf(AutoHandled how);      // "answeringMachine"
// How a call that was handled automatically reads wherever its outcome is
// shown (the history and the line's last call): "Perdida: atendió el
// contestador", "Perdida: no molestar", "Cortada automáticamente".
const char* outcomeTextOf(AutoHandled how);
std::optional<CallOutcome> callOutcomeNamed(std::string_view name);
std::optional<AutoHandled> autoHandledNamed(std::string_view name);
std::optional<CallDirection> callDirectionNamed(std::string_view name);

class CallLogEntry : public VelkiraModel {
 public:
  static constexpr const char* kTableName = "call_log";
  static constexpr const char* kDatabaseName = "tavrin_app.db";

  CallLogEntry(std::string id, std::optional<std::string> accountId, CallDirection direction,
               CallOutcome outcome, std::string remoteUri, std::string remoteUser,
               std::optional<std::string> remoteDisplayName, VelkiraDateTime startedAt,
               int talkSeconds, std::optional<std::string> endReason,
               std::optional<AutoHandled> autoHandled = std::nullopt,
               std::optional<VelkiraDateTime> createdAt = std::nullopt,
               std::optional<VelkiraDateTime> updatedAt = std::nullopt);
  CallLogEntry(const CallLogEntry&) = default;
  CallLogEntry& operator=(const CallLogEntry&) = default;
  CallLogEntry(CallLogEntry&&) = default;
  CallLogEntry& operator=(CallLogEntry&&) = default;

  // The entry of a finished call. Outcome: answered when it connected; else,
  // for an incoming call whose state is not failed, rejected when the end
  // reason starts with "603" and missed otherwise; else failed.
  static CallLogEntry fromCall(const SipCall& call);

  // "<call id>_<start in whole ms since the epoch>".
  static std::string makeId(const std::string& callId, const VelkiraDateTime& startedAt);

  const std::optional<std::string>& accountId() const { return accountId_; }
  CallDirection direction() const { return direction_; }
  CallOutcome outcome() const { return outcome_; }
  const std::string& remoteUri() const { return remoteUri_; }
  const std::string& remoteUser() const { return remoteUser_; }
  const std::optional<std::string>& remoteDisplayName() const { return remoteDisplayName_; }
  const VelkiraDateTime& startedAt() const { return startedAt_; }
  int talkSeconds() const { return talkSeconds_; }
  const std::optional<std::string>& endReason() const { return endReason_; }
  const std::optional<AutoHandled>& autoHandled() const { return autoHandled_; }

  // The SIP call id: the id up to its last "_", or the whole id without one.
  std::string callId() const;

  // A copy with the mark, the same id and createdAt, updatedAt now.
  CallLogEntry markAutoHandled(AutoHandled how) const;

  std::string tableName() const override { return kTableName; }
  StorageStrategy storageStrategy() const override { return StorageStrategy::localOnly; }
  StoragePolicy storagePolicy() const override { return tablePolicy(); }

  VelkiraJson toJson() const override;
  static CallLogEntry fromJson(const VelkiraJson& json);

  // localOnly, SQLite, no remote synchronisation, "call_log", retention 30 days
  // (carried, never applied), "tavrin_app.db".
  static StoragePolicy tablePolicy();

 private:
  std::optional<std::string> accountId_;
  CallDirection direction_;
  CallOutcome outcome_;
  std::string remoteUri_;
  std::string remoteUser_;
  std::optional<std::string> remoteDisplayName_;
  VelkiraDateTime startedAt_;
  int talkSeconds_;
  std::optional<std::string> endReason_;
  std::optional<AutoHandled> autoHandled_;
};

}  // namespace tavrin
