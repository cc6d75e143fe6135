#include "tavrin_linphone/src/routing_choices.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

#include "tavrin_sip/src/ringtone_key.h"

namespace tavrin {

void RoutingChoices::setLibraryDefaults(std::optional<std::string> ringerDeviceId,
                                        std::optional<std::string> ringFile) {
  defaultRingerDeviceId_ = std::move(ringerDeviceId);
  defaultRingFile_ = std::move(ringFile);
}

const AudioRoute* RoutingChoices::routeOf(const std::string& accountId) const {
  const auto it = routes_.find(accountId);
  return it == routes_.end() ? nullptr : &it->second;
}

std::optional<std::string> RoutingChoices::ringFileFor(
    const std::string& accountId, const std::optional<std::string>& callerUser) const {
  std::optional<std::string> ringtone;
  if (callerUser) {
    const auto it = contactRingtones_.find(ringtoneKey(*callerUser));
    if (it != contactRingtones_.end()) ringtone = it->second;
  }
  if (!ringtone) {
    if (const AudioRoute* route = routeOf(accountId)) ringtone = route->ringtone;
  }
  std::optional<std::string> file;
  if (ringtone) file = ringtoneFile(*ringtone);
  return file ? file : defaultRingFile_;
}

std::optional<std::size_t> RoutingChoices::ringerFor(
    const std::string& accountId, const std::vector<AudioDevice>& devices) const {
  const AudioRoute* route = routeOf(accountId);
  if (auto ringer = deviceFor(devices, route ? route->ringer : std::nullopt, false)) return ringer;
  return deviceFor(devices, defaultRingerDeviceId_, false);
}

bool RoutingChoices::routesDevices(const std::string& accountId) const {
  const AudioRoute* route = routeOf(accountId);
  return route && (route->input || route->output);
}

RoutingChoices::RouteDevices RoutingChoices::routeDevicesFor(
    const std::string& accountId, const std::vector<AudioDevice>& devices) const {
  const AudioRoute* route = routeOf(accountId);
  if (!route) return {};
  return {deviceFor(devices, route->input, true), deviceFor(devices, route->output, false)};
}

std::optional<std::string> RoutingChoices::ringtoneFile(const std::string& ringtone) const {
  std::error_code error;
  if (ringtone.starts_with(kBuiltinPrefix)) {
    const std::string_view name = std::string_view(ringtone).substr(kBuiltinPrefix.size());
    if (!defaultRingFile_ ||
        std::find(kStockRingtones.begin(), kStockRingtones.end(), name) == kStockRingtones.end()) {
      return std::nullopt;
    }
    const std::string path =
        std::filesystem::path(*defaultRingFile_).parent_path().string() + "/" + std::string(name);
    if (std::filesystem::exists(path, error)) return path;
    return std::nullopt;
  }
  if (std::filesystem::exists(ringtone, error)) return ringtone;
  return std::nullopt;
}

std::vector<std::string> RoutingChoices::builtInRingtones() const {
  std::vector<std::string> names;
  for (std::string_view name : kStockRingtones) {
    if (ringtoneFile(std::string(kBuiltinPrefix) + std::string(name))) names.emplace_back(name);
  }
  return names;
}

std::optional<std::size_t> RoutingChoices::deviceFor(const std::vector<AudioDevice>& devices,
                                                     const std::optional<std::string>& id,
                                                     bool forRecording) {
  if (!id) return std::nullopt;
  for (std::size_t i = 0; i < devices.size(); ++i) {
    const AudioDevice& d = devices[i];
    if (d.id == *id && (forRecording ? d.canRecord : d.canPlay)) return i;
  }
  return std::nullopt;
}

}  // namespace tavrin
