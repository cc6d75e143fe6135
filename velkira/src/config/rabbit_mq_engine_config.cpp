/*
 * Reads and writes a message broker's connection settings as JSON. A value found in the document
 * wins and the others come from the fallback record, so {"port": 5673} changes the port alone.
 */
#include "velkira/src/config/rabbit_mq_engine_config.h"

using namespace velkira_config;

RabbitMqEngineConfig RabbitMqEngineConfig::fromJson(const VelkiraJson& json,
                                                    const RabbitMqEngineConfig& fallback) {
  RabbitMqEngineConfig c;
  c.host = readString(json, {"host"}, fallback.host);
  c.port = readInteger(json, {"port"}, fallback.port);
  c.username = readString(json, {"username"}, fallback.username);
  c.password = readString(json, {"password"}, fallback.password);
  c.virtualHost = readString(json, {"virtualHost"}, fallback.virtualHost);
  return c;
}

VelkiraJson RabbitMqEngineConfig::toJson() const {
  VelkiraJson j = VelkiraJson::object();
  j["host"] = host;
  j["port"] = port;
  j["username"] = username;
  j["password"] = password;
  j["virtualHost"] = virtualHost;
  return j;
}

std::string RabbitMqEngineConfig::toString() const {
  // The mask is a fixed text, so it shows neither the password's length nor whether one is set.
  return "RabbitMqEngineConfig(host: " + host + ", port: " + std::to_string(port) +
         ", username: " + username + ", password: ******, virtualHost: " + virtualHost + ")";
}
