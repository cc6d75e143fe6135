/*
 * Holds the read marks of the history as state and keeps them in storage under one key. Marking
 * changes the state first, then saves, then passes the mark on to the voice messages. create()
 * starts the one load without waiting for it, and firstLoad_ tells when it is over.
 */
#include "src/features/history/data/history_read_notifier.h"

#include <algorithm>
#include <utility>

#include "velkira/src/storage/velkira_storage.h"

namespace tavrin {

HistoryReadNotifier::HistoryReadNotifier(std::shared_ptr<VoiceMessageMarks> marks,
                                         MessagesReader messages)
    : platform::state::Notifier<HistoryRead>(HistoryRead{}),
      marks_(std::move(marks)),
      messages_(std::move(messages)) {}

std::shared_ptr<HistoryReadNotifier> HistoryReadNotifier::create(
    std::shared_ptr<VoiceMessageMarks> marks, MessagesReader messages) {
  auto notifier = std::make_shared<HistoryReadNotifier>(std::move(marks), std::move(messages));
  platform::detach(load(notifier));
  return notifier;
}

// Only a weak pointer is held, so a slow read does not keep the notifier alive.
platform::Task<void> HistoryReadNotifier::load(std::weak_ptr<HistoryReadNotifier> weak) {
  std::optional<HistoryRead> stored;
  try {
    auto reading = VelkiraStorage::getJson(kHistoryReadKey);
    auto json = co_await reading;
    if (json) stored = HistoryRead::fromJson(*json);
  } catch (...) {
    stored.reset();
  }
  auto self = weak.lock();
  if (!self) co_return;
  if (stored && self->mounted() && self->state().isInitial()) self->setState(std::move(*stored));
  // Completed after a failed read too, so whoever waits is not left hanging.
  self->firstLoad_.complete();
}

// Failures are swallowed here, so the callers still go on to mark the voice messages as heard.
platform::Task<void> HistoryReadNotifier::persist(HistoryRead read) {
  try {
    auto writing = VelkiraStorage::setJson(kHistoryReadKey, read.toJson());
    co_await writing;
  } catch (...) {
  }
}

platform::Task<void> HistoryReadNotifier::markRead(std::string callId) {
  HistoryRead next = state();
  next.callIds.insert(callId);
  setState(next);
  // The marks and messages are taken before the first wait; after it the coroutine uses only its
  // own locals, as the notifier may be gone.
  auto marks = marks_;
  std::vector<VoiceMessageStatus> messages =
      messages_ ? messages_() : std::vector<VoiceMessageStatus>{};
  auto persisting = persist(std::move(next));
  co_await persisting;
  bool unheard = std::any_of(messages.begin(), messages.end(), [&](const VoiceMessageStatus& m) {
    return m.id == callId && !m.heard;
  });
  if (unheard && marks) {
    auto hearing = marks->markHeard(callId);
    co_await hearing;
  }
}

platform::Task<void> HistoryReadNotifier::markAllRead() {
  HistoryRead next{VelkiraDateTime::now(), {}};
  setState(next);
  auto marks = marks_;
  auto persisting = persist(std::move(next));
  co_await persisting;
  if (marks) {
    auto hearing = marks->markAllHeard();
    co_await hearing;
  }
}

}  // namespace tavrin
