#include "velkira/src/auth/drivers/local_guest_auth_driver.h"

#include "velkira/src/storage/velkira_storage.h"

platform::Task<void> LocalGuestAuthDriver::init() {
  try {
    auto stored = co_await VelkiraStorage::getJson(kCurrentUserKey);
    if (stored) {
      currentUser_ = VelkiraUser::fromJson(*stored);
      changes_.add(currentUser_);
    }
  } catch (...) {
    // An unusable stored user means no user for this run.
  }
}
