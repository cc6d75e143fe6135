#pragma once
// VelkiraAuth: the framework's authentication facade. Its one driver is the local
// guest driver; the start-up initialises it, which restores a stored user if
// there is one.
#include <memory>
#include <optional>

#include "platform/async/task.h"
#include "velkira/src/auth/velkira_auth_driver.h"
#include "velkira/src/auth/velkira_user.h"

class VelkiraAuth {
 public:
  // Initialises the driver. Never fails.
  static platform::Task<void> initialize();

  // The driver, created at first use.
  static VelkiraAuthDriver& driver();
  static const std::optional<VelkiraUser>& currentUser() { return driver().currentUser(); }

  // A fresh driver, for tests.
  static void resetForTesting();
};
