#include "velkira/src/auth/velkira_auth.h"

#include "velkira/src/auth/drivers/local_guest_auth_driver.h"

namespace {

std::unique_ptr<VelkiraAuthDriver>& slot() {
  static std::unique_ptr<VelkiraAuthDriver> driver;
  return driver;
}

}  // namespace

VelkiraAuthDriver& VelkiraAuth::driver() {
  auto& d = slot();
  if (!d) d = std::make_unique<LocalGuestAuthDriver>();
  return *d;
}

platform::Task<void> VelkiraAuth::initialize() {
  try {
    co_await driver().init();
  } catch (...) {
    // The driver's start swallows its own errors; nothing may stop start-up here.
  }
}

void VelkiraAuth::resetForTesting() {
  slot().reset();
}
