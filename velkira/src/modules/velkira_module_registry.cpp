/*
 * Keeps the active modules in one static list and disposes them one after another, awaiting each.
 */
#include "velkira/src/modules/velkira_module_registry.h"

namespace {

VelkiraModuleRegistry::Modules& modules() {
  static VelkiraModuleRegistry::Modules m;
  return m;
}

}  // namespace

platform::Task<void> VelkiraModuleRegistry::initialize() {
  co_await disposeAll();
}

platform::Task<void> VelkiraModuleRegistry::disposeAll() {
  // Iterates over a copy, since the list may change during an await; its shared pointers keep the
  // modules alive meanwhile.
  const Modules active = modules();
  for (const auto& [name, module] : active) {
    try {
      co_await module->dispose();
    } catch (...) {
      // One module's failure must not keep the others alive.
    }
  }
  modules().clear();
}

const VelkiraModuleRegistry::Modules& VelkiraModuleRegistry::activeModules() {
  return modules();
}
