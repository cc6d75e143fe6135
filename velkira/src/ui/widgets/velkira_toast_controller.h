#pragma once
// The toast on screen: one at a time, shown for three seconds. A new toast
// replaces the one shown at once and gets its own full three seconds; toasts
// never queue. Plain C++ on the platform's timers, so a manual clock drives it
// in tests; the window's layer host maps the state onto its toast layer.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/async/clock.h"
#include "platform/state/notifier.h"
#include "velkira/src/ui/widgets/velkira_toast_type.h"

struct VelkiraToastMessage {
  std::uint64_t id = 0;  // a new id for every toast shown
  std::string message;
  ToastType type = ToastType::info;
  bool operator==(const VelkiraToastMessage&) const = default;
};

class VelkiraToastController
    : public platform::state::Notifier<std::optional<VelkiraToastMessage>> {
 public:
  static constexpr int kDurationMs = 3000;

  VelkiraToastController() : Notifier(std::nullopt) {}

  void show(std::string message, ToastType type = ToastType::info);
  // Takes the shown toast away now (it leaves as when its time is up).
  void dismiss();

 protected:
  void onDispose() override { timer_.cancel(); }

 private:
  std::uint64_t nextId_ = 1;
  platform::Timer timer_;
};
