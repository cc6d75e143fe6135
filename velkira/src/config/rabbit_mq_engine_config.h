#pragma once
// Connection settings of a RabbitMQ broker (configuration only; nothing connects).
// The printed form hides the password.
#include <cstdint>
#include <string>

#include "velkira/src/config/config_json.h"

struct RabbitMqEngineConfig {
  std::string host = "amqp://localhost";
  int64_t port = 5672;
  std::string username = "guest";
  std::string password;
  std::string virtualHost = "/";

  static RabbitMqEngineConfig fromJson(const VelkiraJson& json);
  static RabbitMqEngineConfig fromJson(const VelkiraJson& json,
                                       const RabbitMqEngineConfig& fallback);
  VelkiraJson toJson() const;
  std::string toString() const;
};

inline RabbitMqEngineConfig RabbitMqEngineConfig::fromJson(const VelkiraJson& json) {
  return fromJson(json, RabbitMqEngineConfig());
}
