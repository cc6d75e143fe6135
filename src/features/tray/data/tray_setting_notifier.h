#pragma once
// TraySettingNotifier: one window-behaviour switch bound to one settings key,
// stored as {"enabled": bool}. It starts with its default and then loads the
// stored value; a missing key, another type or a read error keeps the
// default. set changes the state first and then writes; a failed write keeps
// the new value in memory.
#include <memory>
#include <string>

#include "platform/async/task.h"
#include "platform/state/container.h"

namespace tavrin {

inline constexpr const char* kCloseToTrayKey = "tavrin_close_to_tray";
inline constexpr const char* kMinimizeToTrayKey = "tavrin_minimize_to_tray";

class TraySettingNotifier : public platform::state::Notifier<bool> {
 public:
  TraySettingNotifier(std::string key, bool initial);
  static std::shared_ptr<TraySettingNotifier> create(std::string key, bool initial);

  platform::Task<void> set(bool enabled);

 private:
  static platform::Task<void> load(std::weak_ptr<TraySettingNotifier> weak);
  std::string key_;
};

// Closing the window hides it (on at first).
inline const platform::state::NotifierProvider<TraySettingNotifier> closeToTrayProvider{
    "closeToTrayProvider",
    [](platform::state::Ref&) { return TraySettingNotifier::create(kCloseToTrayKey, true); }};

// Minimizing the window hides it (off at first).
inline const platform::state::NotifierProvider<TraySettingNotifier> minimizeToTrayProvider{
    "minimizeToTrayProvider",
    [](platform::state::Ref&) { return TraySettingNotifier::create(kMinimizeToTrayKey, false); }};

}  // namespace tavrin
