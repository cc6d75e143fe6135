#include "velkira/src/data/velkira_framework_link.h"

#include <stdexcept>

namespace {

struct LinkState {
  bool initialized = false;
  std::optional<VelkiraStorageConfig> storage;
};

LinkState& state() {
  static LinkState s;
  return s;
}

}  // namespace

bool VelkiraFrameworkLink::isInitialized() { return state().initialized; }

const VelkiraStorageConfig& VelkiraFrameworkLink::storageConfig(const std::string& /*typeName*/) {
  if (!state().storage) throw std::logic_error(kNotInitializedMessage);
  return *state().storage;
}

void VelkiraFrameworkLink::publish(std::optional<VelkiraStorageConfig> storage) {
  state().initialized = true;
  state().storage = std::move(storage);
}

void VelkiraFrameworkLink::reset() { state() = LinkState{}; }
