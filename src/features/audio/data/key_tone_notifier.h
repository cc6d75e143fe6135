#pragma once
// Whether the dial pad plays a tone for each key: on at first, stored under
// "tavrin_key_tone" as {"enabled": bool}. The stored value is read once after
// creation and taken when it holds a bool; write errors are swallowed.
#include <memory>

#include "platform/async/task.h"
#include "platform/state/container.h"

namespace tavrin {

inline constexpr const char* kKeyToneKey = "tavrin_key_tone";

class KeyToneNotifier : public platform::state::Notifier<bool> {
 public:
  KeyToneNotifier();

  static std::shared_ptr<KeyToneNotifier> create();

  platform::Task<void> set(bool enabled);

 private:
  static platform::Task<void> load(std::weak_ptr<KeyToneNotifier> weak);
};

inline const platform::state::NotifierProvider<KeyToneNotifier> keyToneProvider{
    "keyToneProvider", [](platform::state::Ref&) { return KeyToneNotifier::create(); }};

}  // namespace tavrin
