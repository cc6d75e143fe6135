#include "velkira/src/ui/widgets/velkira_toast_controller.h"

void VelkiraToastController::show(std::string message, ToastType type) {
  VelkiraToastMessage toast{nextId_++, std::move(message), type};
  const std::uint64_t id = toast.id;
  // The old toast's timer goes with it, so it can never cut the new one short.
  timer_ = platform::Timer::once(kDurationMs, [this, id] {
    if (state() && state()->id == id) setState(std::nullopt);
  });
  setState(std::move(toast));
}

void VelkiraToastController::dismiss() {
  timer_.cancel();
  if (state()) setState(std::nullopt);
}
