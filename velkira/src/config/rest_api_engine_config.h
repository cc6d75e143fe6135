#pragma once
// Connection settings of a REST API engine (configuration only). The printed form
// hides the token and leaves out the headers, which may carry credentials too.
#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "velkira/src/config/config_json.h"

struct RestApiEngineConfig {
  std::string baseUrl;
  std::string authToken;
  // Header name to value, in document order.
  std::vector<std::pair<std::string, std::string>> headers;
  std::chrono::milliseconds timeout{15000};

  // The time-out comes from "timeoutMs", else from "timeoutSeconds" times 1000 when
  // that is an integer (any other "timeoutSeconds" is ignored).
  static RestApiEngineConfig fromJson(const VelkiraJson& json);
  static RestApiEngineConfig fromJson(const VelkiraJson& json, const RestApiEngineConfig& fallback);
  VelkiraJson toJson() const;
  std::string toString() const;
};

inline RestApiEngineConfig RestApiEngineConfig::fromJson(const VelkiraJson& json) {
  return fromJson(json, RestApiEngineConfig());
}
