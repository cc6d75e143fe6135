#pragma once
// The mute defaults of every line, kept under the settings key
// "tavrin_call_mute_defaults": one JSON object from line id to the four flags,
// holding only the lines with at least one flag set.
//
// The stored value is loaded once, when the holder is created, and nothing
// waits for it. A change made before the load has finished wins: the load is
// then dropped. A missing key, a stored entry with a flag that is not a
// boolean, or any storage error leaves every line with all flags false.
// Every change rewrites the whole key; write errors are swallowed and the
// change stays in memory.
#include <memory>
#include <string>

#include "platform/async/task.h"
#include "platform/state/container.h"
#include "src/features/lines/domain/call_mute_defaults.h"
#include "tavrin_sip/src/ordered_map.h"

namespace tavrin {

inline constexpr const char* kCallMuteDefaultsKey = "tavrin_call_mute_defaults";

class CallMuteDefaultsNotifier : public platform::state::Notifier<OrderedMap<CallMuteDefaults>> {
 public:
  CallMuteDefaultsNotifier();

  // A holder whose load of the stored value has started.
  static std::shared_ptr<CallMuteDefaultsNotifier> create();

  // The line's defaults, all false when it has none.
  CallMuteDefaults of(const std::string& lineId) const;

  // Keeps the defaults when one flag is set, else forgets the line; the state
  // changes at once, the task completes when the write has finished. Never fails.
  platform::Task<void> set(std::string lineId, CallMuteDefaults defaults);

 private:
  static platform::Task<void> load(std::weak_ptr<CallMuteDefaultsNotifier> weak);

  bool changed_ = false;  // a set happened: the stored value must not replace it
};

inline const platform::state::NotifierProvider<CallMuteDefaultsNotifier> callMuteDefaultsProvider{
    "callMuteDefaultsProvider",
    [](platform::state::Ref&) { return CallMuteDefaultsNotifier::create(); }};

}  // namespace tavrin
