#pragma once
// VelkiraAuthDriver: how the framework's authentication facade reaches its user.
#include <optional>

#include "platform/async/broadcast.h"
#include "platform/async/task.h"
#include "velkira/src/auth/velkira_user.h"

class VelkiraAuthDriver {
 public:
  virtual ~VelkiraAuthDriver() = default;

  // The driver's start.
  virtual platform::Task<void> init() = 0;
  virtual const std::optional<VelkiraUser>& currentUser() const = 0;
  virtual platform::Stream<std::optional<VelkiraUser>> userChanges() const = 0;
};
