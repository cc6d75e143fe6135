#pragma once
// HistoryReadNotifier: the operator's read marks (HistoryRead) under the
// settings key "tavrin_history_read".
//
// The stored value is loaded once, at creation, without being waited for; it is
// taken only while the marks are still the initial ones, so a mark made before
// the load completed survives it. Every change rewrites the whole value; read
// and write errors are ignored and the marks in memory stay.
//
// The voice messages, which do not exist yet, are read through
// historyVoiceMessagesProvider (the id and heard flag of each message) and
// marked heard through voiceMessageMarksProvider; both are empty stand-ins for
// now.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/async/task.h"
#include "platform/state/container.h"
#include "src/features/history/domain/history_read.h"
#include "src/features/history/domain/voice_message_status.h"

namespace tavrin {

inline constexpr const char* kHistoryReadKey = "tavrin_history_read";

// The voice messages as the history sees them.
inline const platform::state::Provider<std::vector<VoiceMessageStatus>>
    historyVoiceMessagesProvider{"historyVoiceMessagesProvider", [](platform::state::Ref&) {
                                   return std::vector<VoiceMessageStatus>{};
                                 }};

inline const platform::state::Provider<std::shared_ptr<VoiceMessageMarks>>
    voiceMessageMarksProvider{
        "voiceMessageMarksProvider", [](platform::state::Ref&) {
          return std::shared_ptr<VoiceMessageMarks>(std::make_shared<NoVoiceMessageMarks>());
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
