#pragma once
// The call history: CallHistoryNotifier behind callHistoryProvider, and the
// values derived from it (the calls badge and the last outgoing call).
//
// The notifier records the final snapshot (state ended or failed) of every call
// the engine publishes while it exists, newest first, and keeps each entry as a
// row of "call_log". It is created by the first read of callHistoryProvider,
// which the navigation shell does at start-up.
//
// - add puts the entry first (replacing any entry with its id) before the save is
//   awaited, so a listener of the same final snapshot already finds it. A failed
//   save is written to the debug log; the entry stays in memory.
// - A mark of automatic handling that arrives before the call's entry is held in
//   memory and applied when the entry is added; one that arrives after it re-saves
//   the entry with the mark and moves it to the front.
// - The stored rows are loaded once, at creation; the loaded entries join the
//   calls recorded since, never duplicating them, and the list is sorted by start
//   time, newest first. One unreadable row fails the whole load (debug line): the
//   list keeps only what was recorded since start-up.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/async/task.h"
#include "platform/state/container.h"
#include "src/features/call/data/call_update_dispatcher.h"
#include "src/features/history/data/history_read_notifier.h"
#include "src/features/history/domain/call_log_entry.h"
#include "src/features/history/domain/history_read.h"
#include "src/features/history/domain/voice_message_status.h"

namespace tavrin {

class CallHistoryNotifier : public platform::state::Notifier<std::vector<CallLogEntry>> {
 public:
  CallHistoryNotifier();

  // A notifier listening to the engine's call updates, at the history's stage,
  // whose load has started.
  static std::shared_ptr<CallHistoryNotifier> create(CallUpdateDispatcher& updates);

  // Completes once, when the load has finished, whatever it found.
  platform::Task<void> firstLoad() const { return firstLoad_.task(); }

  // Records or replaces one entry; completes after the save was attempted.
  platform::Task<void> add(CallLogEntry entry);
  // Marks the entry of that SIP call id, now or when it is recorded.
  platform::Task<void> markAutoHandled(std::string callId, AutoHandled how);
  // markAutoHandled with answeringMachine.
  platform::Task<void> markAutoAnswered(std::string callId);
  // Removes the entry with that entry id (not the call id); a failed delete of
  // the row is silent. ("delete" is a C++ keyword.)
  platform::Task<void> remove(std::string id);
  // Removes every entry; a failed clear of the table is silent.
  platform::Task<void> clear();

 protected:
  void onDispose() override;

 private:
  static platform::Task<void> load(std::weak_ptr<CallHistoryNotifier> weak);

  platform::Subscription updates_;
  std::map<std::string, AutoHandled> pendingMarks_;
  platform::Completer<void> firstLoad_;
};

inline const platform::state::NotifierProvider<CallHistoryNotifier> callHistoryProvider{
    "callHistoryProvider", [](platform::state::Ref& ref) {
      return CallHistoryNotifier::create(*ref.read(callUpdateDispatcherProvider));
    }};

// The badge value: the distinct call ids of unseen entries together with the
// ids of unheard voice messages.
int callsIndicator(const std::vector<CallLogEntry>& entries, const HistoryRead& read,
                   const std::vector<VoiceMessageStatus>& messages);

inline const platform::state::Provider<int> callsIndicatorProvider{
    "callsIndicatorProvider", [](platform::state::Ref& ref) {
      const auto& entries = ref.watch(callHistoryProvider);
      const auto& read = ref.watch(historyReadProvider);
      const auto& messages = ref.watch(historyVoiceMessagesProvider);
      return callsIndicator(entries, read, messages);
    }};

// The first outgoing entry, in list order, with a remote user; none without.
std::optional<CallLogEntry> lastOutgoingCall(const std::vector<CallLogEntry>& entries);

inline const platform::state::Provider<std::optional<CallLogEntry>> lastOutgoingCallProvider{
    "lastOutgoingCallProvider",
    [](platform::state::Ref& ref) { return lastOutgoingCall(ref.watch(callHistoryProvider)); }};

}  // namespace tavrin
