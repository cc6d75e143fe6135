#pragma once
// VelkiraModule: a framework module that the module registry can dispose.
#include "platform/async/task.h"

class VelkiraModule {
 public:
  virtual ~VelkiraModule() = default;
  virtual platform::Task<void> dispose() = 0;
};
