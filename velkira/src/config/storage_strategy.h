#pragma once
// Where a kind of data lives: the storage strategies of the storage configuration.
#include <array>
#include <string>

enum class StorageStrategy {
  localFirst,
  remoteFirst,
  localOnly,
  remoteOnly,
  forSettings,
  inMemory
};

inline constexpr std::array<StorageStrategy, 6> kStorageStrategies = {
    StorageStrategy::localFirst, StorageStrategy::remoteFirst, StorageStrategy::localOnly,
    StorageStrategy::remoteOnly, StorageStrategy::forSettings, StorageStrategy::inMemory};

// The value name, "localOnly".
const char* nameOf(StorageStrategy strategy);
// The text form, "StorageStrategy.localOnly".
std::string toString(StorageStrategy strategy);
