#pragma once
// The kind of local engine (storage driver) a strategy uses. The data layer has
// drivers for inMemory, keyValue and sqlite only.
#include <array>
#include <string>

enum class StorageDriverType { isar, hive, inMemory, sqlite, keyValue, postgres, rest };

inline constexpr std::array<StorageDriverType, 7> kStorageDriverTypes = {
    StorageDriverType::isar,   StorageDriverType::hive,     StorageDriverType::inMemory,
    StorageDriverType::sqlite, StorageDriverType::keyValue, StorageDriverType::postgres,
    StorageDriverType::rest};

// The value name, "inMemory".
const char* nameOf(StorageDriverType type);
// The text form, "StorageDriverType.inMemory".
std::string toString(StorageDriverType type);
