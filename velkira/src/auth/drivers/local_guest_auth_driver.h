#pragma once
// LocalGuestAuthDriver: a local user without sign-in. Its start restores the user
// stored under velkira_auth_current_user, if there is one; nothing in the system
// writes that key.
#include <optional>

#include "platform/async/broadcast.h"
#include "velkira/src/auth/velkira_auth_driver.h"
#include "velkira/src/auth/velkira_user.h"

class LocalGuestAuthDriver : public VelkiraAuthDriver {
 public:
  static constexpr const char* kCurrentUserKey = "velkira_auth_current_user";

  // Never fails: a missing, unreadable or ill-typed stored user leaves no user.
  platform::Task<void> init() override;
  const std::optional<VelkiraUser>& currentUser() const override { return currentUser_; }
  platform::Stream<std::optional<VelkiraUser>> userChanges() const override {
    return changes_.stream();
  }

 private:
  std::optional<VelkiraUser> currentUser_;
  platform::Broadcast<std::optional<VelkiraUser>> changes_;
};
