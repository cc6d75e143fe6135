#pragma once
// HistoryReadNotifier: the operator's read marks (HistoryRead) under the
// settings key "tavrin_history_read".
//
// The stored value is loaded once, at creation, without being waited for; it is
// taken only while the marks are still the initial ones, so a mark made before
// the load completed survives it. Every change rewrites the whole value; read
// and write errors are ignored and the marks in memory stay.
//
// The answering machine's voice messages are read through
// historyVoiceMessagesProvider (the id and heard flag of each message, in the
// list's order) and marked heard through voiceMessageMarksProvider; both follow
// voiceMessagesProvider.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/async/task.h"
#include "platform/state/container.h"
#include "src/features/autoanswer/data/voice_messages_notifier.h"
#include "src/features/history/data/stored_voice_message_marks.h"
#include "src/features/history/domain/history_read.h"
#include "src/features/history/domain/voice_message_status.h"

namespace tavrin {

inline constexpr const char* kHistoryReadKey = "tavrin_history_read";

// The voice messages as the history sees them.
inline const platform::state::Provider<std::vector<VoiceMessageStatus>>
    historyVoiceMessagesProvider{"historyVoiceMessagesProvider", [](platform::state::Ref& ref) {
                                   std::vector<VoiceMessageStatus> statuses;
                                   for (const VoiceMessage& m : ref.watch(voiceMessagesProvider)) {
                                     statuses.push_back(VoiceMessageStatus{m.id, m.heard});
                                   }
                                   return statuses;
                                 }};

inline const platform::state::Provider<std::shared_ptr<VoiceMessageMarks>>
    voiceMessageMarksProvider{"voiceMessageMarksProvider", [](platform::state::Ref& ref) {
                                return std::shared_ptr<VoiceMessageMarks>(
                                    std::make_shared<StoredVoiceMessageMarks>(ref.container()));
                              }};

class HistoryReadNotifier : public platform::state::Notifier<HistoryRead> {
 public:
  using MessagesReader = std::function<std::vector<VoiceMessageStatus>()>;

  HistoryReadNotifier(std::shared_ptr<VoiceMessageMarks> marks, MessagesReader messages);

  // A notifier whose load has started.
  static std::shared_ptr<HistoryReadNotifier> create(std::shared_ptr<VoiceMessageMarks> marks,
                                                     MessagesReader messages);

  // Completes once, when the load has finished, whatever it found.
  platform::Task<void> firstLoad() const { return firstLoad_.task(); }

  // Adds the call id to the marks and persists them; then marks the call's
  // voice message heard when it is unheard.
  platform::Task<void> markRead(std::string callId);
  // Everything created up to now is read; persists; then every voice message
  // is marked heard.
  platform::Task<void> markAllRead();

 private:
  static platform::Task<void> load(std::weak_ptr<HistoryReadNotifier> weak);
  static platform::Task<void> persist(HistoryRead read);

  std::shared_ptr<VoiceMessageMarks> marks_;
  MessagesReader messages_;
  platform::Completer<void> firstLoad_;
};

inline const platform::state::NotifierProvider<HistoryReadNotifier> historyReadProvider{
    "historyReadProvider", [](platform::state::Ref& ref) {
      auto& container = ref.container();
      return HistoryReadNotifier::create(ref.read(voiceMessageMarksProvider), [&container] {
        return container.read(historyVoiceMessagesProvider);
      });
    }};

}  // namespace tavrin
