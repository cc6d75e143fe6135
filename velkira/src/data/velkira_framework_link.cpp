/*
 * Holds one process-wide flag and one configuration pointer, which publish fills and reset clears
 * together; the model asks isInitialized before it reads storageConfig.
 */
#include "velkira/src/data/velkira_framework_link.h"

#include <stdexcept>

namespace {

struct LinkState {
  bool initialized = false;
  std::shared_ptr<const VelkiraConfig> config;
};

LinkState& state() {
  static LinkState s;
  return s;
}

}  // namespace

bool VelkiraFrameworkLink::isInitialized() {
  return state().initialized;
}

const VelkiraConfig& VelkiraFrameworkLink::config() {
  if (!state().config) throw std::logic_error(kNotInitializedMessage);
  return *state().config;
}

const VelkiraStorageConfig& VelkiraFrameworkLink::storageConfig(const std::string& typeName) {
  return config().getStorageConfigForPresets(typeName);
}

void VelkiraFrameworkLink::publish(std::shared_ptr<const VelkiraConfig> config) {
  state().initialized = true;
  state().config = std::move(config);
}

void VelkiraFrameworkLink::reset() {
  // Gives up this holder's share of the configuration, so a reference from config() survives only
  // if someone else owns it too.
  state() = LinkState{};
}
