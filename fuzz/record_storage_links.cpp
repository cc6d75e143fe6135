// The storage side of the stored records (where a record is saved and which
// database it goes to) for fuzz targets that only read and write records as
// JSON. Those paths are never taken there; linking them for real would pull
// the whole configuration and data layer into a small target, so each stands
// here as a failure that would show at once if a target ever reached it.
#include <stdexcept>

#include "velkira/src/config/strategy_config.h"
#include "velkira/src/config/velkira_config.h"
#include "velkira/src/config/velkira_storage_config.h"
#include "velkira/src/data/velkira_data.h"

namespace {

[[noreturn]] void notLinked(const char* what) {
  throw std::logic_error(std::string(what) + " is not part of this fuzz target");
}

}  // namespace

StrategyConfig StrategyConfig::builtInDefault(StorageStrategy) {
  notLinked("StrategyConfig::builtInDefault");
}
std::optional<std::string> StrategyConfig::databaseName() const {
  notLinked("StrategyConfig::databaseName");
}
StrategyConfig VelkiraStorageConfig::getStrategy(StorageStrategy) const {
  notLinked("VelkiraStorageConfig::getStrategy");
}
const VelkiraStorageConfig& VelkiraConfig::getStorageConfigForPresets(const std::string&) const {
  notLinked("VelkiraConfig::getStorageConfigForPresets");
}
platform::Task<void> VelkiraData::save(const VelkiraEntity&) {
  notLinked("VelkiraData::save");
}
