#pragma once
// The remote synchronisation engine of a storage strategy. Configuration only:
// nothing in this system connects to a remote engine.
#include <array>
#include <string>

enum class RemoteSyncType { none, supabase, firebase, restApi, rabbitMq, custom };

inline constexpr std::array<RemoteSyncType, 6> kRemoteSyncTypes = {
    RemoteSyncType::none,    RemoteSyncType::supabase, RemoteSyncType::firebase,
    RemoteSyncType::restApi, RemoteSyncType::rabbitMq, RemoteSyncType::custom};

// The value name, "restApi".
const char* nameOf(RemoteSyncType type);
// The text form, "RemoteSyncType.restApi".
std::string toString(RemoteSyncType type);
