#include "src/features/history/domain/call_log_entry.h"

#include <chrono>
#include <utility>

#include "velkira/src/data/velkira_record_fields.h"

namespace tavrin {
namespace {

VelkiraDateTime localTimeOf(platform::TimePoint t) {
  auto micros = std::chrono::duration_cast<std::chrono::microseconds>(t.time_since_epoch()).count();
  return VelkiraDateTime::fromMicrosecondsSinceEpoch(micros);
}

// Floor division, so that times before the epoch still round down.
std::int64_t floorMillis(std::int64_t micros) {
  std::int64_t q = micros / 1000;
  if (micros % 1000 != 0 && micros < 0) --q;
  return q;
}

}  // namespace

const char* nameOf(CallOutcome outcome) {
  switch (outcome) {
    case CallOutcome::answered:
      return "answered";
    case CallOutcome::missed:
      return "missed";
    case CallOutcome::rejected:
      return "rejected";
    case CallOutcome::failed:
      return "failed";
  }
  return "failed";
}

const char* nameOf(AutoHandled how) {
  switch (how) {
    case AutoHandled::answeringMachine:
      return "answeringMachine";
    case AutoHandled::doNotDisturb:
      return "doNotDisturb";
    case AutoHandled::autoHangup:
      return "autoHangup";
  }
  return "autoHangup";
}

const char* outcomeTextOf(AutoHandled how) {
  switch (how) {
    case AutoHandled::answeringMachine:
      return "Perdida: atendió el contestador";
    case AutoHandled::doNotDisturb:
      return "Perdida: no molestar";
    case AutoHandled::autoHangup:
      break;
  }
  return "Cortada automáticamente";
}

std::optional<CallOutcome> callOutcomeNamed(std::string_view name) {
  for (auto v :
       {CallOutcome::answered, CallOutcome::missed, CallOutcome::rejected, CallOutcome::failed}) {
    if (name == nameOf(v)) return v;
  }
  return std::nullopt;
}

std::optional<AutoHandled> autoHandledNamed(std::string_view name) {
  for (auto v :
       {AutoHandled::answeringMachine, AutoHandled::doNotDisturb, AutoHandled::autoHangup}) {
    if (name == nameOf(v)) return v;
  }
  return std::nullopt;
}

std::optional<CallDirection> callDirectionNamed(std::string_view name) {
  for (auto v : {CallDirection::incoming, CallDirection::outgoing}) {
    if (name == nameOf(v)) return v;
  }
  return std::nullopt;
}

CallLogEntry::CallLogEntry(std::string id, std::optional<std::string> accountId,
                           CallDirection direction, CallOutcome outcome, std::string remoteUri,
                           std::string remoteUser, std::optional<std::string> remoteDisplayName,
                           VelkiraDateTime startedAt, int talkSeconds,
                           std::optional<std::string> endReason,
                           std::optional<AutoHandled> autoHandled,
                           std::optional<VelkiraDateTime> createdAt,
                           std::optional<VelkiraDateTime> updatedAt)
    : VelkiraModel(std::move(id), createdAt, updatedAt),
      accountId_(std::move(accountId)),
      direction_(direction),
      outcome_(outcome),
      remoteUri_(std::move(remoteUri)),
      remoteUser_(std::move(remoteUser)),
      remoteDisplayName_(std::move(remoteDisplayName)),
      startedAt_(startedAt),
      talkSeconds_(talkSeconds),
      endReason_(std::move(endReason)),
      autoHandled_(autoHandled) {}

std::string CallLogEntry::makeId(const std::string& callId, const VelkiraDateTime& startedAt) {
  return callId + "_" + std::to_string(floorMillis(startedAt.microsecondsSinceEpoch()));
}

CallLogEntry CallLogEntry::fromCall(const SipCall& call) {
  CallOutcome outcome;
  if (call.connectedAt) {
    outcome = CallOutcome::answered;
  } else if (call.state != CallState::failed && call.direction == CallDirection::incoming) {
    outcome = call.endReason && call.endReason->starts_with("603") ? CallOutcome::rejected
                                                                   : CallOutcome::missed;
  } else {
    outcome = CallOutcome::failed;
  }
  int talkSeconds = 0;
  if (call.connectedAt) {
    if (auto talk = call.talkTime()) {
      auto whole = std::chrono::floor<std::chrono::seconds>(*talk).count();
      talkSeconds = whole > 0 ? static_cast<int>(whole) : 0;
    }
  }
  VelkiraDateTime startedAt = localTimeOf(call.startedAt);
  return CallLogEntry(makeId(call.id, startedAt), call.accountId, call.direction, outcome,
                      call.remoteUri, call.remoteUser(), call.remoteDisplayName, startedAt,
                      talkSeconds, call.endReason);
}

std::string CallLogEntry::callId() const {
  const std::string& full = id();
  auto pos = full.rfind('_');
  return pos == std::string::npos ? full : full.substr(0, pos);
}

CallLogEntry CallLogEntry::markAutoHandled(AutoHandled how) const {
  return CallLogEntry(id(), accountId_, direction_, outcome_, remoteUri_, remoteUser_,
                      remoteDisplayName_, startedAt_, talkSeconds_, endReason_, how, createdAt(),
                      VelkiraDateTime::now());
}

VelkiraJson CallLogEntry::toJson() const {
  auto orNull = [](const std::optional<std::string>& v) {
    return v ? VelkiraJson(*v) : VelkiraJson(nullptr);
  };
  VelkiraJson j = VelkiraJson::object();
  j["id"] = id();
  j["accountId"] = orNull(accountId_);
  j["direction"] = nameOf(direction_);
  j["outcome"] = nameOf(outcome_);
  j["remoteUri"] = remoteUri_;
  j["remoteUser"] = remoteUser_;
  j["remoteDisplayName"] = orNull(remoteDisplayName_);
  j["startedAt"] = startedAt_.toLocal().toIso8601String();
  j["talkSeconds"] = talkSeconds_;
  j["endReason"] = orNull(endReason_);
  if (autoHandled_) j["autoHandled"] = nameOf(*autoHandled_);
  j["createdAt"] = createdAt().toIso8601String();
  j["updatedAt"] = updatedAt().toIso8601String();
  return j;
}

CallLogEntry CallLogEntry::fromJson(const VelkiraJson& json) {
  const VelkiraRecordFields f(json, "CallLogEntry");
  f.requireObject("the record");
  std::string id = f.requiredString("id");
  auto accountId = f.optionalString("accountId");
  auto direction = callDirectionNamed(f.requiredString("direction"));
  if (!direction) f.typeError("\"direction\" names no direction");
  auto outcome = callOutcomeNamed(f.requiredString("outcome"));
  if (!outcome) f.typeError("\"outcome\" names no outcome");
  std::string remoteUri = f.requiredString("remoteUri");
  std::string remoteUser = f.requiredString("remoteUser");
  auto remoteDisplayName = f.optionalString("remoteDisplayName");
  auto startedAt = VelkiraDateTime::tryParse(f.requiredString("startedAt"));
  if (!startedAt) f.typeError("\"startedAt\" is not a time");
  int talkSeconds = 0;
  if (const VelkiraJson* v = f.member("talkSeconds"); v && !v->is_null()) {
    if (!v->is_number_integer()) f.typeError("\"talkSeconds\" must be an integer or null");
    talkSeconds = v->get<int>();
  }
  auto endReason = f.optionalString("endReason");
  std::optional<AutoHandled> autoHandled;
  if (const VelkiraJson* v = f.member("autoHandled"); v && v->is_string()) {
    autoHandled = autoHandledNamed(v->get<std::string>());
  }
  if (!autoHandled) {
    const VelkiraJson* legacy = f.member("autoAnswered");
    if (legacy && legacy->is_boolean() && legacy->get<bool>()) {
      autoHandled = AutoHandled::answeringMachine;
    }
  }
  return CallLogEntry(std::move(id), std::move(accountId), *direction, *outcome,
                      std::move(remoteUri), std::move(remoteUser), std::move(remoteDisplayName),
                      *startedAt, talkSeconds, std::move(endReason), autoHandled,
                      f.time("createdAt"), f.time("updatedAt"));
}

StoragePolicy CallLogEntry::tablePolicy() {
  return StoragePolicy(StorageStrategy::localOnly, StorageDriverType::sqlite, RemoteSyncType::none,
                       kTableName, 30, std::string(kDatabaseName));
}

}  // namespace tavrin
