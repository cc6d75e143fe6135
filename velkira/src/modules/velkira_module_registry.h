#pragma once
// VelkiraModuleRegistry: the active framework modules by name, in the order they
// became active. This application activates none; the start-up still clears it.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/async/task.h"
#include "velkira/src/modules/velkira_module.h"

class VelkiraModuleRegistry {
 public:
  using Modules = std::vector<std::pair<std::string, std::shared_ptr<VelkiraModule>>>;

  // disposeAll. Never fails.
  static platform::Task<void> initialize();
  // Disposes every active module in order, ignoring each one's error, then
  // forgets them all. Never fails.
  static platform::Task<void> disposeAll();

  static const Modules& activeModules();
};
