#pragma once
// AudioRoutingService: keeps the engine's sound inputs in step with the
// operator's settings, and warns when a line's device is missing.
//
// From construction on it pushes to the engine, at once and after every
// change: the per-line routes (audioRoutesProvider), the contacts' ringtones
// keyed by number and the call audio settings. Each push runs on its own,
// nothing waits for it; an engine refusal (SipException) only writes the debug
// line "[Tavrin Audio] <message>" and the engine keeps what it had.
//
// It hears the call updates at the dispatcher's audioRouting stage. At a
// call's first update when it rings in, it checks the line profile's ringer;
// when a call becomes connected other than from hold, the microphone and the
// output. A chosen device that the engine does not list with the needed
// ability gives a notice in audioNoticeProvider (one per missing device,
// the microphone's first); the engine itself falls back to the system's device.
#include <map>
#include <memory>
#include <string>

#include "platform/async/subscription.h"
#include "platform/async/task.h"
#include "platform/state/container.h"
#include "tavrin_sip/src/sip_engine.h"

namespace tavrin {

class AudioRoutingService {
 public:
  explicit AudioRoutingService(platform::state::Container& container);
  ~AudioRoutingService();
  AudioRoutingService(const AudioRoutingService&) = delete;
  AudioRoutingService& operator=(const AudioRoutingService&) = delete;

  // Ends every subscription; nothing is pushed or checked afterwards.
  void dispose();

 private:
  enum class Check { ringing, talking };

  void onCall(const SipCall& call);
  void push(platform::Task<void> task);
  platform::Task<void> checkDevices(std::string accountId, Check check);

  platform::state::Container& container_;
  std::shared_ptr<SipEngine> engine_;
  std::map<std::string, CallState> lastState_;
  platform::Subscription routes_;
  platform::Subscription contacts_;
  platform::Subscription callAudio_;
  platform::Subscription calls_;
  // Dropped by dispose and the destructor: a device check that outlives one
  // update looks at it after each wait before it touches the service again.
  std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

inline const platform::state::Provider<std::shared_ptr<AudioRoutingService>>
    audioRoutingServiceProvider{"audioRoutingServiceProvider", [](platform::state::Ref& ref) {
                                  auto service =
                                      std::make_shared<AudioRoutingService>(ref.container());
                                  ref.onDispose([service] { service->dispose(); });
                                  return service;
                                }};

}  // namespace tavrin
