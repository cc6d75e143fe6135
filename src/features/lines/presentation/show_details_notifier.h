#pragma once
// ShowDetailsNotifier: a "show details" switch kept under its own settings key
// as a bare boolean. The lines screen has one ("tavrin_show_line_details") and
// the history screen another ("tavrin_show_history_details").
//
// The stored value is loaded once, when the holder is created, and nothing
// waits for it; a missing or non-boolean value leaves false. toggle flips the
// switch at once and starts the write without waiting for it; write errors are
// swallowed.
#include <memory>
#include <string>

#include "platform/async/task.h"
#include "platform/state/container.h"

namespace tavrin {

inline constexpr const char* kShowLineDetailsKey = "tavrin_show_line_details";
inline constexpr const char* kShowHistoryDetailsKey = "tavrin_show_history_details";

class ShowDetailsNotifier : public platform::state::Notifier<bool> {
 public:
  explicit ShowDetailsNotifier(std::string key);
  // A holder whose load has started.
  static std::shared_ptr<ShowDetailsNotifier> create(std::string key);

  void toggle();

  const std::string& key() const { return key_; }

 private:
  static platform::Task<void> load(std::weak_ptr<ShowDetailsNotifier> weak, std::string key);
  static platform::Task<void> write(std::string key, bool value);

  std::string key_;
};

inline const platform::state::NotifierProvider<ShowDetailsNotifier> showLineDetailsProvider{
    "showLineDetailsProvider",
    [](platform::state::Ref&) { return ShowDetailsNotifier::create(kShowLineDetailsKey); }};

inline const platform::state::NotifierProvider<ShowDetailsNotifier> showHistoryDetailsProvider{
    "showHistoryDetailsProvider",
    [](platform::state::Ref&) { return ShowDetailsNotifier::create(kShowHistoryDetailsKey); }};

}  // namespace tavrin
