#include "src/features/history/data/call_history_notifier.h"

#include <algorithm>
#include <set>
#include <utility>

#include "platform/async/background.h"
#include "platform/core/debug.h"
#include "velkira/src/core/result.h"
#include "velkira/src/data/velkira_data.h"
#include "velkira/src/storage/velkira_write_cause.h"

namespace tavrin {
namespace {

// The storage failures of the history's table operations.
constexpr const char* kCallLogSaveFailed = "No se pudo guardar la llamada en el historial";
constexpr const char* kCallLogDeleteFailed = "No se pudo borrar la llamada del historial";
constexpr const char* kCallLogClearFailed = "No se pudo borrar el historial";
constexpr const char* kCallLogLoadFailed = "No se pudieron leer las llamadas guardadas";

// A storage error, whatever the database threw, is a StorageFailure in the
// operator's words (naming why the folder refused it, when it did), with the
// error as its cause.
FailureMapper storageFailure(const char* message) {
  return [message](std::exception_ptr error) {
    return StorageFailure(velkiraWriteFailureMessage(message, error), std::nullopt,
                          FailureCause(error));
  };
}

// The guarded table operations are built outside the coroutines that await
// them, and awaited as named tasks: no temporary with a destructor lives inside
// a co_await expression.
platform::Task<Result<void>> guardedSave(CallLogEntry entry) {
  return runGuarded([entry = std::move(entry)] { return entry.save(); },
                    storageFailure(kCallLogSaveFailed));
}
platform::Task<Result<void>> guardedRemove(std::string id) {
  return runGuarded(
      [id = std::move(id)] { return VelkiraData::remove(id, CallLogEntry::tablePolicy()); },
      storageFailure(kCallLogDeleteFailed));
}
platform::Task<Result<void>> guardedClear() {
  return runGuarded([] { return VelkiraData::clear(CallLogEntry::tablePolicy()); },
                    storageFailure(kCallLogClearFailed));
}

void sortNewestFirst(std::vector<CallLogEntry>& entries) {
  std::stable_sort(entries.begin(), entries.end(),
                   [](const CallLogEntry& a, const CallLogEntry& b) {
                     return a.startedAt().isAfter(b.startedAt());
                   });
}

using SharedEntries = std::shared_ptr<std::vector<CallLogEntry>>;

// The table read, its rows made into entries and sorted newest first on a
// thread of their own.
platform::Task<SharedEntries> readSorted() {
  auto reading = VelkiraData::getAllJson(CallLogEntry::tablePolicy());
  co_await platform::settled(reading);
  auto rows = std::make_shared<std::vector<VelkiraJson>>(reading.take());
  auto converting = platform::runInBackground<SharedEntries>([rows] {
    auto entries = std::make_shared<std::vector<CallLogEntry>>();
    entries->reserve(rows->size());
    for (const VelkiraJson& json : *rows) entries->push_back(CallLogEntry::fromJson(json));
    rows->clear();
    sortNewestFirst(*entries);
    return entries;
  });
  co_return co_await converting;
}

platform::Task<Result<SharedEntries>> guardedRead() {
  return runGuarded([] { return readSorted(); }, storageFailure(kCallLogLoadFailed));
}

}  // namespace

CallHistoryNotifier::CallHistoryNotifier()
    : platform::state::Notifier<std::vector<CallLogEntry>>({}) {}

std::shared_ptr<CallHistoryNotifier> CallHistoryNotifier::create(CallUpdateDispatcher& updates) {
  auto notifier = std::make_shared<CallHistoryNotifier>();
  std::weak_ptr<CallHistoryNotifier> weak = notifier;
  notifier->updates_ = updates.listen(CallUpdateStage::history, [weak](const SipCall& call) {
    if (!call.isOver()) return;
    auto self = weak.lock();
    if (!self || !self->mounted()) return;
    platform::detach(self->add(CallLogEntry::fromCall(call)));
  });
  platform::detach(load(notifier));
  return notifier;
}

void CallHistoryNotifier::onDispose() {
  updates_.cancel();
  pendingMarks_.clear();
}

platform::Task<void> CallHistoryNotifier::add(CallLogEntry entry) {
  if (auto it = pendingMarks_.find(entry.callId()); it != pendingMarks_.end()) {
    entry = entry.markAutoHandled(it->second);
    pendingMarks_.erase(it);
  }
  std::vector<CallLogEntry> next;
  next.reserve(state().size() + 1);
  next.push_back(entry);
  for (const auto& e : state()) {
    if (e.id() != entry.id()) next.push_back(e);
  }
  setState(std::move(next));
  // Nothing of this notifier is touched after the save: it may be gone by then.
  auto save = guardedSave(entry);
  auto saved = co_await save;
  if (const Failure* failure = saved.failure()) {
    platform::debugPrint("[Tavrin History] No se pudo guardar: " + failure->toString());
  }
}

platform::Task<void> CallHistoryNotifier::markAutoHandled(std::string callId, AutoHandled how) {
  for (const auto& e : state()) {
    if (e.callId() != callId) continue;
    if (e.autoHandled() == how) return platform::Task<void>::ready();
    return add(e.markAutoHandled(how));
  }
  pendingMarks_[callId] = how;
  return platform::Task<void>::ready();
}

platform::Task<void> CallHistoryNotifier::markAutoAnswered(std::string callId) {
  return markAutoHandled(std::move(callId), AutoHandled::answeringMachine);
}

platform::Task<void> CallHistoryNotifier::remove(std::string id) {
  std::vector<CallLogEntry> next;
  for (const auto& e : state()) {
    if (e.id() != id) next.push_back(e);
  }
  setState(std::move(next));
  auto removal = guardedRemove(id);
  co_await removal;
}

platform::Task<void> CallHistoryNotifier::clear() {
  setState({});
  auto clearing = guardedClear();
  co_await clearing;
}

platform::Task<void> CallHistoryNotifier::load(std::weak_ptr<CallHistoryNotifier> weak) {
  // The rows are read, made into entries and sorted off the main thread: ten
  // thousand entries would hold the window (and every line) up. The list
  // travels by pointer; the only copy of the history is the one that becomes
  // the state.
  auto reading = guardedRead();
  auto read = co_await reading;
  auto self = weak.lock();
  if (!self || !self->mounted()) co_return;
  if (const Failure* failure = read.failure()) {
    platform::debugPrint("[Tavrin History] No se pudo leer el historial: " + failure->toString());
  } else {
    std::vector<CallLogEntry>& stored = **read.valueOrNull();
    // The calls recorded since start-up, then the stored ones they do not
    // already hold (the table's ids are unique among themselves), newest first.
    if (self->state().empty()) {
      self->setState(std::move(stored));
    } else {
      std::vector<CallLogEntry> next = self->state();
      next.reserve(next.size() + stored.size());
      std::set<std::string> ids;
      for (const auto& e : next) ids.insert(e.id());
      for (auto& e : stored) {
        if (ids.insert(e.id()).second) next.push_back(std::move(e));
      }
      sortNewestFirst(next);
      self->setState(std::move(next));
    }
  }
  self->firstLoad_.complete();
}

int callsIndicator(const std::vector<CallLogEntry>& entries, const HistoryRead& read,
                   const std::vector<VoiceMessageStatus>& messages) {
  std::map<std::string, const VoiceMessageStatus*> byId;
  for (const auto& m : messages) byId[m.id] = &m;  // a repeated id: the later one wins
  std::set<std::string> unseen;
  for (const auto& e : entries) {
    std::string callId = e.callId();
    auto it = byId.find(callId);
    if (isUnseen(read, e, it == byId.end() ? nullptr : it->second)) unseen.insert(callId);
  }
  for (const auto& [id, m] : byId) {
    if (!m->heard) unseen.insert(id);
  }
  return static_cast<int>(unseen.size());
}

std::optional<CallLogEntry> lastOutgoingCall(const std::vector<CallLogEntry>& entries) {
  for (const auto& e : entries) {
    if (e.direction() == CallDirection::outgoing && !e.remoteUser().empty()) return e;
  }
  return std::nullopt;
}

}  // namespace tavrin
