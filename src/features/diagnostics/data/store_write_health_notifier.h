#pragma once
// StoreWriteHealthNotifier: the data folder's write failures as the screens
// show them. Its state holds what cannot be saved now (for the health check)
// and, once per new failure, the notice the shell shows as a toast.
//
// - problems follow VelkiraWriteHealth: one per area while a write of it
//   fails, gone once a write to its database succeeds again.
// - A failure that is news (a table that had none standing, or another
//   cause) makes a notice; the same failure at the next write makes none.
// - A failure whose caller shows it itself (VelkiraWriteHealth::answered,
//   before the shell takes the notice) makes no notice: the operator hears of
//   it once, from the screen that asked for the save.
// - Failures that stood before the notifier existed (writes of the start-up)
//   make one notice, of the first of them.
#include <optional>
#include <string>
#include <vector>

#include "platform/async/subscription.h"
#include "platform/state/container.h"
#include "platform/state/notifier.h"
#include "src/features/diagnostics/domain/store_write_problem.h"

namespace tavrin {

struct StoreWriteHealth {
  std::vector<StoreWriteProblem> problems{};
  // The toast due, until the shell takes it.
  std::optional<std::string> notice{};

  bool operator==(const StoreWriteHealth&) const = default;
};

class StoreWriteHealthNotifier : public platform::state::Notifier<StoreWriteHealth> {
 public:
  StoreWriteHealthNotifier();

  // The notice due, if any; the state keeps none afterwards.
  std::optional<std::string> takeNotice();

 protected:
  void onDispose() override { subscription_.cancel(); }

 private:
  void onEvent(const VelkiraWriteEvent& event);

  platform::Subscription subscription_;
  // The area whose notice is due.
  std::optional<StoreArea> noticeArea_;
};

inline const platform::state::NotifierProvider<StoreWriteHealthNotifier> storeWriteHealthProvider{
    "storeWriteHealthProvider",
    [](platform::state::Ref&) { return std::make_shared<StoreWriteHealthNotifier>(); }};

}  // namespace tavrin
