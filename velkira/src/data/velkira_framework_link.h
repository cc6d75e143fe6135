#pragma once
// What the settings store, the SQLite driver and the data layer know of the
// framework's start-up: whether it has run, and the configuration it loaded.
// Before start-up they all work on their built-in defaults (the settings store in
// memory only).
//
// The framework's start-up publishes its configuration here as soon as it has
// stored it (Velkira.init, right after loading the configuration); `reset` puts
// everything back to "not initialised" for tests.
#include <memory>
#include <string>

#include "velkira/src/config/velkira_config.h"
#include "velkira/src/config/velkira_storage_config.h"

class VelkiraFrameworkLink {
 public:
  // The text of the state error for a framework that counts as initialised but
  // holds no configuration (Velkira.config's).
  static constexpr const char* kNotInitializedMessage =
      "Velkira has not been initialized. Call Velkira.init() first.";

  // Velkira.isInitialized.
  static bool isInitialized();

  // Velkira.config; fails with std::logic_error(kNotInitializedMessage) when there
  // is none. The reference holds until the next publish or reset.
  static const VelkiraConfig& config();

  // The storage configuration for an entity type: config().getStorageConfigForPresets.
  static const VelkiraStorageConfig& storageConfig(const std::string& typeName = {});

  // Marks the framework initialised with this configuration; nullptr leaves it
  // initialised without one (every read of it then fails).
  static void publish(std::shared_ptr<const VelkiraConfig> config);
  static void reset();
};
